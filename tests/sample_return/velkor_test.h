// Small helpers shared by the sample-return tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/world/world.h"

namespace velkor_test {

// Vertices agree within single-precision angle error.
inline constexpr double kVertexTolerance = 1e-5;

// The vessel's saved lines that start with one of its own keys, in order.
inline std::vector<std::string> own_lines(vk::host::World &world, const vk::host::Vessel &v,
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

// Frames of dt for the given simulated time.
inline void run(vk::host::World &world, double seconds, double dt) {
  for (long i = 0, n = std::lround(seconds / dt); i < n; ++i) world.step(dt);
}

}  // namespace velkor_test
