// Small helpers shared by the sample-return tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/world/world.h"
#include "tests/support/test_world.h"

namespace velkor_test {

// Within single-precision angle error.
inline void expect_near(VECTOR3 actual, VECTOR3 expected, const std::string &what) {
  constexpr double kTol = 1e-5;
  EXPECT_NEAR(actual.x, expected.x, kTol) << what;
  EXPECT_NEAR(actual.y, expected.y, kTol) << what;
  EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

// The vessel's saved lines that start with one of its own keys, in order.
inline std::vector<std::string> own_lines(vk::host::World &world, vk::host::Vessel &v,
                                          std::initializer_list<const char *> keys) {
  std::vector<std::string> own;
  for (const std::string &line : world.save_vessel_lines(v))
    for (const char *key : keys)
      if (line.starts_with(key)) {
        own.push_back(line);
        break;
      }
  return own;
}

// Where a vertex of a mesh file is shown now.
inline VECTOR3 shown(const vk::host::Vessel &v, UINT mesh, UINT group, std::size_t vertex) {
  return v.group_transform(mesh, group)
      .apply(v.meshes.at(mesh).groups.at(group).vertices.at(vertex));
}
// Where the vertex that the mesh file places at `at` is shown now.
inline VECTOR3 shown(const vk::host::Vessel &v, UINT mesh, UINT group, VECTOR3 at) {
  return vk::test::shown_vertex(v, mesh, group, at);
}

// Frames of dt for the given simulated time.
inline void run(vk::host::World &world, double seconds, double dt) {
  for (long i = 0, n = std::lround(seconds / dt); i < n; ++i) world.step(dt);
}

}  // namespace velkor_test
