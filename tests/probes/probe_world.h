// What the probe tests share: the two classes, their animation ids, vector comparison.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/world/world.h"
#include "probes/indices.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

namespace vk::test::probes {

using host::operator+;
using host::operator-;
using host::operator*;

inline constexpr const char *kProbeB = "Tavrin/tavrin_b";
inline constexpr const char *kProbeA = "Tavrin/tavrin_a";

struct ProbeClass {
  const char *name;
  const char *cls;
  bool mirrored;  // probe A: geometry with x and y negated
};
inline constexpr ProbeClass kBothProbes[] = {{"Tavrin-B", kProbeB, false},
                                             {"Tavrin-A", kProbeA, true}};

using vk::probes::kAntAnim;
using vk::probes::kHgaAnim;
using vk::probes::kProbeAMesh;
using vk::probes::kProbeMesh;
using vk::probes::kSlpAnim;

// Probe A's geometry is probe B's with x and y negated.
inline VECTOR3 mirror(VECTOR3 p) {
  return {-p.x, -p.y, p.z};
}

// The probe's own lines of a saved block ("PLD", "SLP", "ANT"), without the host's.
inline std::vector<std::string> probe_lines(const std::vector<std::string> &block) {
  std::vector<std::string> out;
  for (const std::string &line : block)
    if (line.rfind("PLD", 0) == 0 || line.rfind("SLP", 0) == 0 || line.rfind("ANT", 0) == 0)
      out.push_back(line);
  return out;
}

}  // namespace vk::test::probes
