// A host world for tests: the build tree and the fixture root installed, the journal on,
// vessels held where they are put (no motion; flight tests set options.motion), and no
// diagnostic left unexamined.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "host/world/world.h"
#include "tests/support/checks.h"

namespace vk::test {

host::WorldOptions test_options();

// The current world's own record of a vessel, for a test that sets a field of it directly
// (the world hands out read-only records).
host::Vessel &writable(const host::Vessel &v);

// A test whose world is checked for diagnostics when the test ends.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;  // fails the test on any diagnostic not cleared by the test

  host::World &world() { return *world_; }
  // Makes a new world (the old one is destroyed first).
  host::World &fresh_world(host::WorldOptions options = test_options());
  // A new world with motion on, on a date (MJD), of the installation's solar system, and one
  // vessel ("NAME:CLASS") landed on the Earth at a longitude and latitude (degrees).
  host::World &landed_on_earth(double mjd, const std::string &vessel, double longitude,
                               double latitude);
  // Expects exactly the diagnostics whose op names are listed, in order, and clears them.
  void expect_diagnostics(std::initializer_list<const char *> ops);
  // The values of the vessel's saved line for key; see saved_values.
  std::string saved(const host::Vessel &v, std::string_view key) {
    return saved_values(*world_, v, key);
  }

  std::unique_ptr<host::World> world_;
};

// Every field of a particle stream record, named in the failure message.
void expect_stream_spec(const PARTICLESTREAMSPEC &actual, const PARTICLESTREAMSPEC &expected);

}  // namespace vk::test
