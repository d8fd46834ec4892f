// Any text as a script. Reading must end in a script or an InputError naming the line.
#include <string_view>

#include "host/run/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  try {
    vk::host::Script script = vk::host::parse_script(
        std::string_view(reinterpret_cast<const char *>(data), size), "fuzz.script");
    for (const vk::host::ScriptAction &a : script.actions) (void)vk::host::key_name(a.key);
  } catch (const vk::host::InputError &) {
  }
  return 0;
}
