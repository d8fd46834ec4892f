// The impactor, loaded from its module library and flown in the host.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/world/world.h"
#include "impactor/indices.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

namespace vk::test {
namespace {

using host::Body;
using host::Vessel;
using impactor::craft::kImpactorMesh;
using impactor::craft::kPlumeStream;
using impactor::craft::kPlumeTank;
using impactor::craft::kPlumeThruster;
using impactor::craft::kTank;

class Impactor : public WorldTest {
 protected:
  const Vessel &add_impactor(const std::vector<std::string> &lines = {}) {
    return world().add_vessel("HK-Impactor", "Hoskar/HK_Impactor", lines);
  }

  Body &earth() { return *world().find_body("Earth"); }

  // At rest at altitude h straight above the Earth's centre along +x, so that the altitude
  // the host computes is exactly h.
  void hold_at(const Vessel &craft, double h) {
    world().place_flying(craft, earth(), {earth().radius + h, 0, 0}, {0, 0, 0});
    ASSERT_EQ(host::length(craft.state().rpos) - earth().radius, h);
  }

  // At rest at altitude h over a longitude and latitude, turned by arot.
  void hover_over(const Vessel &craft, double h, double longitude, double latitude, VECTOR3 arot) {
    const double r = earth().radius + h;
    const VECTOR3 up =
        earth().orientation.to_global({std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                                       std::cos(latitude) * std::sin(longitude)});
    world().place_flying(craft, earth(), {up.x * r, up.y * r, up.z * r}, {0, 0, 0}, arot);
  }
};

TEST_F(Impactor, WeighsThreeHundredSeventyThreeKilogramsWithFullResources) {
  const Vessel &craft = add_impactor();
  EXPECT_DOUBLE_EQ(craft.mass(), 373.0);
  ASSERT_EQ(craft.propellants.size(), 2u);
  EXPECT_EQ(craft.propellants[kTank].max_mass, 8.0);       // attitude tank first
  EXPECT_EQ(craft.propellants[kPlumeTank].max_mass, 1.0);  // then the plume's
  ASSERT_EQ(craft.meshes.size(), 1u);
  EXPECT_EQ(craft.meshes[kImpactorMesh].name, "Hoskar/HK_Impactor");
  EXPECT_TRUE(craft.meshes[kImpactorMesh].found);
  EXPECT_EQ(craft.meshes[kImpactorMesh].visibility, 3);
}

TEST_F(Impactor, BodyValuesAreTheImpactorOwn) {
  const host::Setup &setup = add_impactor().setup;
  EXPECT_EQ(std::vector<double>(setup.cw, setup.cw + 4), (std::vector<double>{0.3, 0.3, 0.6, 0.9}));
  EXPECT_EQ(setup.wing_aspect, 0.7);
  EXPECT_EQ(setup.wing_effectiveness, 2.5);
  expect_near(setup.rot_drag, {0.6, 0.6, 0.35}, 0);
  EXPECT_EQ(setup.trim_scale, 0.05);
  EXPECT_EQ(setup.size, 1.0);
  EXPECT_EQ(setup.empty_mass, 364.0);
  expect_near(setup.pmi, {0.08, 0.08, 0.08}, 0);
  expect_near(setup.cross_sections, {1, 1, 1}, 0);
  expect_near(setup.camera_offset, {0, 0.8, -1}, 0);
  EXPECT_EQ(setup.visibility_limit, 1e-05);
  EXPECT_EQ(setup.spot_limit, -1.0);
  ASSERT_NE(setup.lift, nullptr);
  EXPECT_EQ(setup.lift(-0.3), 0.0);
  ASSERT_EQ(setup.docks.size(), 1u);
  expect_near(setup.docks[0].pos, {0, 0, 0}, 0);
  expect_near(setup.docks[0].dir, {0, 1, 0}, 0);
  expect_near(setup.docks[0].rot, {0, 0, -1}, 0);
  ASSERT_EQ(setup.touchdown.size(), 3u);
  expect_near(setup.touchdown[0], {0, 1, -0.5}, 0);
  expect_near(setup.touchdown[1], {1, 0, -0.5}, 0);
  expect_near(setup.touchdown[2], {-1, 0, -0.5}, 0);
}

TEST_F(Impactor, PlumeRidesOnATenthOfANewtonFromItsOwnKilogram) {
  const Vessel &craft = add_impactor();
  ASSERT_EQ(craft.thrusters.size(), 35u);  // the plume, then the attitude set
  const host::ThrusterSpec &plume = *craft.thrusters[kPlumeThruster].spec;
  EXPECT_EQ(plume.max_thrust, 0.1);
  EXPECT_EQ(plume.propellant, 1);
  EXPECT_EQ(plume.isp, 1.0);
  EXPECT_EQ(plume.isp_ref, 0.0);
  EXPECT_EQ(plume.p_ref, 101400.0);
  EXPECT_EQ(craft.thrusters[kPlumeThruster].level, 0.0);

  ASSERT_EQ(craft.streams.size(), 1u);
  const host::Stream &stream = craft.streams[kPlumeStream];
  EXPECT_EQ(stream.kind, host::Stream::Exhaust);
  EXPECT_EQ(stream.thruster, 0);
  EXPECT_TRUE(stream.has_pos);
  // Read through the address the host kept: the module's own record.
  ASSERT_NE(stream.record, nullptr);
  vk::test::expect_stream_spec(*stream.record, {.flags = 0,
                                                .srcsize = 50,
                                                .srcrate = 15,
                                                .v0 = -200,
                                                .srcspread = 1.5,
                                                .lifetime = 20,
                                                .growthrate = 120,
                                                .atmslowdown = 1.0,
                                                .ltype = PARTICLESTREAMSPEC::EMISSIVE,
                                                .levelmap = PARTICLESTREAMSPEC::LVL_SQRT,
                                                .lmin = 0,
                                                .lmax = 1,
                                                .atmsmap = PARTICLESTREAMSPEC::ATM_FLAT,
                                                .amin = 1.0,
                                                .amax = 1.0,
                                                .tex = nullptr});

  // The attitude set: half the bus's thrust, at 3000 m/s, on the attitude tank.
  for (std::size_t i = 1; i < craft.thrusters.size(); ++i) {
    EXPECT_EQ(craft.thrusters[i].spec->propellant, 0) << i;
    EXPECT_EQ(craft.thrusters[i].spec->isp, 3000.0) << i;
  }
  EXPECT_EQ(craft.thrusters[1 + 0].spec->max_thrust, 5.0);
  EXPECT_EQ(craft.thrusters[1 + 8].spec->max_thrust, 10.0);
  EXPECT_EQ(craft.thrusters[1 + 12].spec->max_thrust, 20.0);
  EXPECT_EQ(craft.groups.size(), 12u);
}

// Each band is strict at both ends: exactly 1000 m or 100 m refills nothing, exactly 4 m
// fires nothing and exactly 3 m lands nothing.
TEST_F(Impactor, AltitudeBandsDecideRefillPlumeAndContact) {
  const struct {
    double altitude;
    bool refilled;
    double plume_level;
    bool landed;
  } cases[] = {{1500, false, 0, false}, {1000, false, 0, false}, {999.5, true, 0, false},
               {100.5, true, 0, false}, {100, false, 0, false},  {50, false, 0, false},
               {4, false, 0, false},    {3.5, false, 1, false},  {3, false, 1, false},
               {2.5, false, 1, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.altitude);
    fresh_world();
    const Vessel &craft = add_impactor();
    hold_at(craft, c.altitude);
    vk::test::writable(craft).journal.clear();
    world().step(0.01);
    EXPECT_EQ(craft.journal.count("SetPropellantMass"), c.refilled ? 1u : 0u);
    EXPECT_EQ(craft.thrusters[kPlumeThruster].level, c.plume_level);
    EXPECT_EQ(craft.state().landed, c.landed);
    EXPECT_EQ(craft.journal.count("DefSetStateEx"), c.landed ? 1u : 0u);
    EXPECT_EQ(craft.journal.count("GetAltitude"), 4u);  // asked anew for every test
  }
}

TEST_F(Impactor, StartingBelowThreeMetresLandsAtOnceWhereItIs) {
  const Vessel &craft = add_impactor();
  hover_over(craft, 2, 0.4, -0.3, {0.1, 0.7, -0.2});
  double longitude = 0, latitude = 0, radius = 0, heading = 0;
  ASSERT_TRUE(oapiGetEquPos(craft.handle(), &longitude, &latitude, &radius));
  ASSERT_TRUE(oapiGetHeading(craft.handle(), &heading));
  ASSERT_NEAR(longitude, 0.4, 1e-9);
  ASSERT_NEAR(latitude, -0.3, 1e-9);

  vk::test::writable(craft).journal.clear();
  world().step(0.1);
  // A zero-filled landed record: status 1 on the surface body, no flags.
  const host::Call &record = craft.journal.nth("DefSetStateEx", 0);
  EXPECT_EQ(record.i(1), 1);
  EXPECT_EQ(record.p(2), earth().handle());
  EXPECT_EQ(record.i(6), 0);
  ASSERT_TRUE(craft.state().landed);
  EXPECT_EQ(craft.state().ref, &earth());
  EXPECT_NEAR(craft.state().longitude, longitude, 1e-9);
  EXPECT_NEAR(craft.state().latitude, latitude, 1e-9);
  EXPECT_NEAR(craft.state().heading, heading, 1e-9);
  EXPECT_EQ(craft.thrusters[kPlumeThruster].level, 1.0);
  EXPECT_NEAR(host::length(craft.state().rpos) - earth().radius, 0.0, 1e-6);

  // Held there for good.
  for (int i = 0; i < 20; ++i) world().step(0.5);
  EXPECT_TRUE(craft.state().landed);
  EXPECT_NEAR(craft.state().longitude, longitude, 1e-9);
  EXPECT_NEAR(craft.state().latitude, latitude, 1e-9);
  EXPECT_NEAR(craft.state().heading, heading, 1e-9);
}

TEST_F(Impactor, LandedPlumeBurnsItsKilogramInTenSecondsAndKeepsItsLevel) {
  const Vessel &craft = add_impactor();
  hold_at(craft, 2);
  vk::test::writable(craft).journal.clear();
  for (int i = 0; i < 10; ++i) world().step(0.5);
  EXPECT_NEAR(craft.propellants[kPlumeTank].mass, 0.5, 1e-9);
  for (int i = 0; i < 14; ++i) world().step(0.5);
  EXPECT_EQ(craft.propellants[kPlumeTank].mass, 0.0);
  EXPECT_EQ(craft.thrusters[kPlumeThruster].level, 1.0);
  EXPECT_EQ(craft.journal.count("SetPropellantMass"), 0u);  // landed: never refilled
  EXPECT_EQ(craft.propellants[kTank].mass, 8.0);
}

// Falling freely through the bands: in every frame the pre-step acts on the altitude the
// craft had at the start of that frame, and once down it stays where it touched.
TEST_F(Impactor, FallingThroughTheBandsRefillsThenFiresThenHoldsWhereItTouched) {
  host::WorldOptions flying = test_options();
  flying.motion = true;
  fresh_world(flying);
  const Vessel &craft = add_impactor();
  hover_over(craft, 1200, 0.4, -0.3, {0, 0, 0});

  int refills = 0, plume_frames = 0;
  while (!craft.state().landed && world().sim_time() < 120) {
    const double altitude = host::length(craft.state().rpos) - earth().radius;
    vk::test::writable(craft).journal.clear();
    world().step(0.01);
    SCOPED_TRACE(altitude);
    const bool refilled = craft.journal.count("SetPropellantMass") == 1;
    ASSERT_EQ(refilled, altitude < 1000 && altitude > 100);
    ASSERT_EQ(craft.journal.count("SetThrusterLevel") == 1, altitude < 4);
    ASSERT_EQ(craft.state().landed, altitude < 3);
    refills += refilled;
    plume_frames += altitude < 4;
  }
  ASSERT_TRUE(craft.state().landed);
  EXPECT_GT(refills, 100);
  EXPECT_GE(plume_frames, 1);

  const host::Call contact = craft.journal.nth("DefSetStateEx", 0);  // the frame it touched
  for (int i = 0; i < 150; ++i) world().step(0.1);
  EXPECT_TRUE(craft.state().landed);
  EXPECT_NEAR(craft.state().longitude, contact.d(3), 1e-12);
  EXPECT_NEAR(craft.state().latitude, contact.d(4), 1e-12);
  EXPECT_NEAR(craft.state().heading, contact.d(5), 1e-12);
  EXPECT_EQ(craft.propellants[kPlumeTank].mass, 0.0);  // 1 kg at 0.1 kg/s, then nothing
  EXPECT_EQ(craft.thrusters[kPlumeThruster].level, 1.0);
}

// A craft created empty during a running simulation gets its attitude propellant back; one
// loaded empty at the start stays empty. The plume resource is never touched.
TEST_F(Impactor, CreatedEmptyInFlightRefillsTheAttitudeTankOnly) {
  const struct {
    double sim_time;
    double tank;
  } cases[] = {{0.05, 0.0}, {0.2, 8.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sim_time);
    fresh_world();
    world().step(c.sim_time);
    const Vessel &craft = add_impactor({"PRPLEVEL 0:0.000000 1:0.000000"});
    EXPECT_EQ(craft.propellants[kTank].mass, c.tank);
    EXPECT_EQ(craft.propellants[kPlumeTank].mass, 0.0);
  }
}

}  // namespace
}  // namespace vk::test
