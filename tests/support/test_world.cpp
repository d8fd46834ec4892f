/*
 * Builds the worlds that tests run in and fails a test whose world holds a diagnostic it did not
 * clear. SetUp makes the first world; fresh_world and TearDown report what is left in the current
 * one before destroying it. A test that expects diagnostics must therefore call expect_diagnostics
 * before either of them. landed_on_earth replaces the world through fresh_world, so the same rule
 * holds there.
 */
#include "tests/support/test_world.h"

#include <cstdio>

#include "host/world/world_impl.h"

namespace vk::test {

host::WorldOptions test_options() {
  host::WorldOptions o;
  o.roots = {VK_ROOT, VK_FIXTURE_ROOT};
  o.journal = true;
  o.motion = false;  // module tests see vessels stay where they are put; flight tests turn it on
  return o;
}

host::Vessel &writable(const host::Vessel &v) {
  return host::current_impl()->writable(v);
}

void WorldTest::SetUp() {
  world_ = std::make_unique<host::World>(test_options());
}

host::World &WorldTest::fresh_world(host::WorldOptions options) {
  if (world_)
    for (const auto &d : world_->diagnostics())
      ADD_FAILURE() << "unexpected diagnostic: " << d.text();
  // Assigning alone would build the new world while the old one still lived; references into the
  // old world end here.
  world_.reset();
  world_ = std::make_unique<host::World>(std::move(options));
  return *world_;
}

host::World &WorldTest::landed_on_earth(double mjd, const std::string &vessel, double longitude,
                                        double latitude) {
  host::WorldOptions options = test_options();
  options.motion = true;
  char place[128];
  // Longitude comes first: -80.5 and 28.25 give "POS -80.500000 28.250000".
  std::snprintf(place, sizeof place, "  POS %.6f %.6f\n  HEADING 0\n", longitude, latitude);
  char date[64];
  std::snprintf(date, sizeof date, "  Date MJD %.10f\n", mjd);
  fresh_world(options).load_scenario_text(
      std::string("BEGIN_ENVIRONMENT\n  System Sol\n") + date + "END_ENVIRONMENT\n\nBEGIN_SHIPS\n" +
          vessel + "\n  STATUS Landed Earth\n" + place + "END\nEND_SHIPS\n",
      "landed.scn");
  return *world_;
}

void WorldTest::TearDown() {
  // Null when building a world threw, as fresh_world has dropped the old one by then.
  if (!world_) return;
  for (const auto &d : world_->diagnostics())
    ADD_FAILURE() << "unexpected diagnostic: " << d.text();
  world_.reset();
}

void WorldTest::expect_diagnostics(std::initializer_list<const char *> ops) {
  std::vector<std::string> seen;
  for (const auto &d : world_->diagnostics()) seen.push_back(d.op);
  std::vector<std::string> want(ops.begin(), ops.end());
  // Order and repeats count: an op reported twice must be listed twice.
  EXPECT_EQ(seen, want);
  world_->clear_diagnostics();
}

void expect_stream_spec(const PARTICLESTREAMSPEC &actual, const PARTICLESTREAMSPEC &expected) {
// The field's name is joined to the message, so v0 gives "stream field v0"; values must be equal
// exactly, with no tolerance.
#define VK_FIELD(f) EXPECT_EQ(actual.f, expected.f) << "stream field " #f
  VK_FIELD(flags);
  VK_FIELD(srcsize);
  VK_FIELD(srcrate);
  VK_FIELD(v0);
  VK_FIELD(srcspread);
  VK_FIELD(lifetime);
  VK_FIELD(growthrate);
  VK_FIELD(atmslowdown);
  VK_FIELD(ltype);
  VK_FIELD(levelmap);
  VK_FIELD(lmin);
  VK_FIELD(lmax);
  VK_FIELD(atmsmap);
  VK_FIELD(amin);
  VK_FIELD(amax);
  VK_FIELD(tex);
#undef VK_FIELD
}

}  // namespace vk::test
