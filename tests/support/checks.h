// Checks that the tests share: two vectors within a distance, a vessel's saved line by its
// key, and an input file refused with its name, line and reason.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "frame/api/types.h"
#include "host/world/world.h"

namespace vk::test {

// Success when actual lies within tolerance (a distance) of expected; the failure shows both.
::testing::AssertionResult near(VECTOR3 actual, VECTOR3 expected, double tolerance);

// The same as an expectation, with what names the vector in the failure message.
void expect_near(VECTOR3 actual, VECTOR3 expected, double tolerance, const std::string &what = {});

// Where vertex of a group of the vessel's mesh is shown at its current animation states.
VECTOR3 shown(const host::Vessel &v, UINT mesh, UINT group, std::size_t vertex);
// Where the vertex that the mesh file places at `at` (to 1e-6 m) is shown now. Fails the
// test, and returns `at`, when the group has no vertex there.
VECTOR3 shown(const host::Vessel &v, UINT mesh, UINT group, VECTOR3 at);

// The values of the vessel's saved line for key, as the vessel wrote them after the key
// ("SLP 3 0.4000 0.0000" gives "3 0.4000 0.0000"); "<no KEY line>" when it wrote none.
std::string saved_values(host::World &world, const host::Vessel &v, std::string_view key);

// Runs read, which must throw an InputError naming file and line whose message holds words.
void expect_input_error(const std::function<void()> &read, const std::string &file, int line,
                        const std::string &words);

}  // namespace vk::test
