// The service structure of pad B: the tower in two translations.
#include <iterator>

#include "frame/module_entry.h"
#include "launch_pad/service_tower.h"

namespace vk::launch_pad {
namespace {

// The tower body rolls back over the first 70 percent of the travel, then group 0 slides.
constexpr UINT kUmbGroups[] = {8, 9, 10};
constexpr auto kTowerGroups = consecutive_groups<13, 35>();
constexpr UINT kTowerEndGroups[] = {0};

constexpr TowerDesign kDesign{
    .mesh = "R_LPX4/lpx4_mss_b",
    .umb_groups = kUmbGroups,
    .umb_ngroups = std::size(kUmbGroups),
    .tower = {{0, 0.7, kTowerGroups.data(), kTowerGroups.size(), {0, 0, -110}},
              {0.71, 1.0, kTowerEndGroups, std::size(kTowerEndGroups), {0, 0, -18.9}}},
    .tower_count = 2,
    .umbilical_key = false};
}  // namespace

class lpx4b final : public ServiceTower {
 public:
  using ServiceTower::ServiceTower;
  void clbkClassSetup(FILEHANDLE) override { class_setup(kDesign); }
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override {
    return consume_key(kDesign, key, down, kstate);
  }
};

}  // namespace vk::launch_pad

VESSELKIT_MODULE(vk::launch_pad::lpx4b, "Sep 23 2010")
