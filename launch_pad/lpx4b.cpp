#include <iterator>

#include "frame/module_entry.h"
#include "launch_pad/service_tower.h"

namespace {
using vk::launch_pad::consecutive_groups;

// The tower body rolls back over the first 70 percent of the travel, then group 0 slides.
constexpr UINT umb_groups[] = {8, 9, 10};
constexpr auto tower_groups = consecutive_groups<13, 35>();
constexpr UINT tower_end_groups[] = {0};

constexpr vk::launch_pad::TowerDesign design{
    .mesh = "R_LPX4/lpx4_mss_b",
    .umb_groups = umb_groups,
    .umb_ngroups = std::size(umb_groups),
    .tower = {{0, 0.7, tower_groups.data(), tower_groups.size(), {0, 0, -110}},
              {0.71, 1.0, tower_end_groups, std::size(tower_end_groups), {0, 0, -18.9}}},
    .tower_count = 2,
    .umbilical_key = false};
}  // namespace

class lpx4b : public vk::launch_pad::ServiceTower {
 public:
  using ServiceTower::ServiceTower;
  void clbkClassSetup(FILEHANDLE) override { class_setup(design); }
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override {
    return consume_key(design, key, down, kstate);
  }
};

VESSELKIT_MODULE(lpx4b, "Sep 23 2010")
