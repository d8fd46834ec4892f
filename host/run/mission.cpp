#include "host/run/mission.h"

#include <algorithm>

namespace vk::host {

namespace {

// Built on first use, so that registrations from any translation unit find it.
std::vector<MissionEntry> &registry() {
  static std::vector<MissionEntry> entries;
  return entries;
}

}  // namespace

MissionRegistration::MissionRegistration(MissionEntry entry) {
  std::vector<MissionEntry> &r = registry();
  auto at = std::upper_bound(r.begin(), r.end(), entry.order,
                             [](int order, const MissionEntry &e) { return order < e.order; });
  r.insert(at, std::move(entry));
}

const std::vector<MissionEntry> &missions() {
  return registry();
}

}  // namespace vk::host
