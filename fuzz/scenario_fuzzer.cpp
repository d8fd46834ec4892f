// Any text as a scenario file. Reading must end in a scenario or an InputError naming the
// line; nothing may crash, and a world read must step, draw and save.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  vk::host::World world(vk::fuzz::world_options());
  try {
    world.load_scenario_text(std::string(reinterpret_cast<const char *>(data), size), "fuzz.scn");
    world.step(0.1);
    if (const vk::host::Vessel *focus = world.focus()) world.draw_hud(*focus, 1280, 1024);
    (void)world.scenario_text();
  } catch (const vk::host::InputError &) {
  }
  return 0;
}
