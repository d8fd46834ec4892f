// A host world for tests: the build tree and the fixture root installed, the journal on,
// vessels held where they are put (no motion; flight tests set options.motion), and no
// diagnostic left unexamined.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/world/world.h"

namespace vk::test {

host::WorldOptions test_options();

// A test whose world is checked for diagnostics when the test ends.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;  // fails the test on any diagnostic not cleared by the test

  host::World &world() { return *world_; }
  // Makes a new world (the old one is destroyed first).
  host::World &fresh_world(host::WorldOptions options = test_options());
  // Expects exactly the diagnostics whose op names are listed, in order, and clears them.
  void expect_diagnostics(std::initializer_list<const char *> ops);

  std::unique_ptr<host::World> world_;
};

// Where the vertex that the mesh file places at `at` (to 1e-6 m) is shown at the vessel's
// current animation states. Fails the test, and returns `at`, when the group has none there.
VECTOR3 shown_vertex(const host::Vessel &v, UINT mesh, UINT group, VECTOR3 at);

// Every field of a particle stream record, named in the failure message.
void expect_stream_spec(const PARTICLESTREAMSPEC &actual, const PARTICLESTREAMSPEC &expected);

}  // namespace vk::test
