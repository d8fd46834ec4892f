#include <iterator>

#include "frame/module_entry.h"
#include "launch_pad/service_tower.h"

namespace {
using vk::launch_pad::consecutive_groups;

// The tower body rolls back over the whole travel; B moves the umbilical arm.
constexpr UINT umb_groups[] = {7, 8, 9};
constexpr auto tower_groups = consecutive_groups<12, 35>();

constexpr vk::launch_pad::TowerDesign design{
    .mesh = "R_LPX4/lpx4_mss_a",
    .umb_groups = umb_groups,
    .umb_ngroups = std::size(umb_groups),
    .tower = {{0, 1.0, tower_groups.data(), tower_groups.size(), {0, 0, -110}}},
    .tower_count = 1,
    .umbilical_key = true};
}  // namespace

class lpx4a : public vk::launch_pad::ServiceTower {
 public:
  using ServiceTower::ServiceTower;
  void clbkClassSetup(FILEHANDLE) override { class_setup(design); }
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override {
    return consume_key(design, key, down, kstate);
  }
};

VESSELKIT_MODULE(lpx4a, "Sep 23 2010")
