// Any text as a class file, of a module-less class or one naming a module: reading it ends in
// a vessel or an InputError; the vessel must step, draw and save.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  vk::host::WorldOptions options = vk::fuzz::world_options();
  vk::fuzz::write_scratch("Config/Vessels/Fuzz/fuzz_class.cfg", data, size);
  vk::host::World world(options);
  try {
    const vk::host::Vessel &v = world.add_vessel("Fuzzed", "Fuzz/fuzz_class");
    world.step(0.1);
    world.draw_hud(v, 640, 480);
    (void)world.scenario_text();
  } catch (const vk::host::InputError &) {
  }
  return 0;
}
