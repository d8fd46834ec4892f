// The host catches what a faulty module hands it, records it, and does not crash.
#include "tests/support/test_world.h"

using namespace vk::host;

class HostChecks : public vk::test::WorldTest {};

TEST_F(HostChecks, FaultyModuleCallsBecomeDiagnostics) {
  world().add_vessel("First", "Fixture/fixture_faulty");
  Vessel &v = world().add_vessel("Second", "Fixture/fixture_faulty");
  struct Case {
    DWORD key;
    const char *op;
  } cases[] = {{0x02, "GetPropellantMass"},
               {0x03, "SetThrusterLevel"},
               {0x04, "SetAnimation"},
               {0x05, "AddAnimationComponent"},
               {0x06, "SetMeshVisibilityMode"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    EXPECT_EQ(world().press_key(v, c.key), 1);
    ASSERT_EQ(world().diagnostics().size(), 1u) << "exactly one diagnostic";
    EXPECT_EQ(world().diagnostics()[0].op, c.op);
    EXPECT_EQ(world().diagnostics()[0].vessel, "Second");
    world().clear_diagnostics();
  }
  EXPECT_TRUE(v.meshes[0].deleted) << "removing a mesh twice is no fault";
  EXPECT_EQ(v.components.size(), 1u) << "the foreign parent was refused";
}

TEST_F(HostChecks, OutOfRangeValuesAreClampedAndReported) {
  Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  v.object->SetPropellantMass(v.propellants[0].handle, 80);  // the tank holds 50
  EXPECT_EQ(v.propellants[0].mass, 50);
  v.object->SetThrusterLevel(v.thrusters[0].handle, -0.5);
  EXPECT_EQ(v.thrusters[0].level, 0);
  v.object->SetAnimation(0, NAN);
  EXPECT_EQ(v.animations[0].state, 0);
  expect_diagnostics({"SetPropellantMass", "SetThrusterLevel", "SetAnimation"});
}

TEST_F(HostChecks, ScenarioCallsOutsideTheirCallbackAreRefused) {
  world().add_vessel("F", "Fixture/fixture_vessel");
  char *line = nullptr;
  EXPECT_FALSE(oapiReadScenario_nextline(nullptr, line));
  oapiWriteScenario_int(nullptr, "X", 1);
  expect_diagnostics({"oapiReadScenario_nextline", "oapiWriteScenario_int"});
}

TEST_F(HostChecks, VesselNamesThatAScenarioCannotKeepAreRefused) {
  Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  VESSELSTATUS vs;
  v.object->GetStatus(vs);
  for (const char *name : {"", "A:B", "line\nbreak", " padded", "padded "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(oapiCreateVessel(name, "Fixture/fixture_vessel", vs), nullptr);
    EXPECT_THROW(world().add_vessel(name, "Fixture/fixture_vessel"), InputError);
  }
  EXPECT_EQ(world().vessels().size(), 1u);
  expect_diagnostics({"oapiCreateVessel", "oapiCreateVessel", "oapiCreateVessel",
                      "oapiCreateVessel", "oapiCreateVessel"});
  EXPECT_NE(oapiCreateVessel("Two words", "Fixture/fixture_vessel", vs), nullptr);
}
