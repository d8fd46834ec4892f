// The service structure of pad A: one tower translation, and key B for the umbilical arm.
#include <iterator>

#include "frame/module_entry.h"
#include "launch_pad/service_tower.h"

namespace vk::launch_pad {
namespace {

// The tower body rolls back over the whole travel; B moves the umbilical arm.
constexpr UINT kUmbGroups[] = {7, 8, 9};
constexpr auto kTowerGroups = consecutive_groups<12, 35>();

constexpr TowerDesign kDesign{
    .mesh = "R_LPX4/lpx4_mss_a",
    .umb_groups = kUmbGroups,
    .umb_ngroups = std::size(kUmbGroups),
    .tower = {{0, 1.0, kTowerGroups.data(), kTowerGroups.size(), {0, 0, -110}}},
    .tower_count = 1,
    .umbilical_key = true};
}  // namespace

class lpx4a final : public ServiceTower {
 public:
  using ServiceTower::ServiceTower;
  void clbkClassSetup(FILEHANDLE) override { class_setup(kDesign); }
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override {
    return consume_key(kDesign, key, down, kstate);
  }
};

}  // namespace vk::launch_pad

VESSELKIT_MODULE(vk::launch_pad::lpx4a, "Sep 23 2010")
