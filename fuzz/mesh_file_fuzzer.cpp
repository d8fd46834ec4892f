// Any bytes as a mesh file, shown by a module-less vessel: the host reads it or reports it,
// and a vessel with it must step and save.
#include "fuzz/fuzz_support.h"

namespace {
const char kClass[] = "ClassName = Fuzz/fuzz_mesh\nMeshName = Fuzz/fuzz\nMass = 100\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  vk::host::WorldOptions options = vk::fuzz::world_options();
  static const bool class_written = [] {
    vk::fuzz::write_scratch("Config/Vessels/Fuzz/fuzz_mesh.cfg",
                            reinterpret_cast<const std::uint8_t *>(kClass), sizeof kClass - 1);
    return true;
  }();
  (void)class_written;
  vk::fuzz::write_scratch("Meshes/Fuzz/fuzz.msh", data, size);
  vk::host::World world(options);
  try {
    const vk::host::Vessel &v = world.add_vessel("Fuzzed", "Fuzz/fuzz_mesh");
    world.step(0.1);
    (void)v.group_transform(0, 0);
    (void)world.scenario_text();
  } catch (const vk::host::InputError &) {
  }
  return 0;
}
