#include "tests/support/test_world.h"

namespace vk::test {

host::WorldOptions test_options() {
  host::WorldOptions o;
  o.roots = {VK_ROOT, VK_FIXTURE_ROOT};
  o.journal = true;
  o.motion = false;  // module tests see vessels stay where they are put; flight tests turn it on
  return o;
}

void WorldTest::SetUp() { world_ = std::make_unique<host::World>(test_options()); }

host::World &WorldTest::fresh_world(host::WorldOptions options) {
  if (world_)
    for (const auto &d : world_->diagnostics()) ADD_FAILURE() << "unexpected diagnostic: " << d.text();
  world_.reset();
  world_ = std::make_unique<host::World>(std::move(options));
  return *world_;
}

void WorldTest::TearDown() {
  if (!world_) return;
  for (const auto &d : world_->diagnostics()) ADD_FAILURE() << "unexpected diagnostic: " << d.text();
  world_.reset();
}

void WorldTest::expect_diagnostics(std::initializer_list<const char *> ops) {
  std::vector<std::string> seen;
  for (const auto &d : world_->diagnostics()) seen.push_back(d.op);
  std::vector<std::string> want(ops.begin(), ops.end());
  EXPECT_EQ(seen, want);
  world_->clear_diagnostics();
}

}  // namespace vk::test
