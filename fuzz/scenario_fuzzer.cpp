// libFuzzer target: any text as a scenario file. Reading must end in a scenario or an
// InputError naming the line; nothing may crash, and a world read must save and step.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  vk::host::WorldOptions options;  // roots from $VK_ROOT
  vk::host::World world(options);
  try {
    world.load_scenario_text(std::string(reinterpret_cast<const char *>(data), size), "fuzz.scn");
    world.step(0.1);
    (void)world.scenario_text();
  } catch (const vk::host::InputError &) {
  }
  return 0;
}
