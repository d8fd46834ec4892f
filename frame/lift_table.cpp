#include "frame/lift_table.h"

#include "frame/angles.h"

namespace vk {
namespace {

constexpr int kBreakpoints = 9;
constexpr double kAoaDeg[kBreakpoints] = {-180, -60, -30, -1, 15, 20, 25, 60, 180};
constexpr double kCl[kBreakpoints] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

struct LiftTable {
  double aoa[kBreakpoints];
  double cl[kBreakpoints];
  double slope[kBreakpoints];  // toward the next breakpoint; the last is 0
};

LiftTable build_table() {
  LiftTable t{};
  for (int i = 0; i < kBreakpoints; ++i) {
    t.aoa[i] = kAoaDeg[i] * kRadPerDeg;
    t.cl[i] = kCl[i];
  }
  for (int i = 0; i < kBreakpoints - 1; ++i)
    t.slope[i] = (t.cl[i + 1] - t.cl[i]) / (t.aoa[i + 1] - t.aoa[i]);
  t.slope[kBreakpoints - 1] = 0;
  return t;
}

}  // namespace

double lift_coefficient(double aoa) {
  // Module-wide, built on the first call; the host calls this at every aerodynamic
  // evaluation, so each call is only the short segment search.
  static const LiftTable table = build_table();
  int i = 0;
  while (i < kBreakpoints - 1 && aoa > table.aoa[i + 1]) ++i;
  return table.cl[i] + (aoa - table.aoa[i]) * table.slope[i];
}

}  // namespace vk
