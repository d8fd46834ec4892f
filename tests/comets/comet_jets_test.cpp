// The jets vessels of the comet nuclei, loaded from their modules and flown in the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "comets/indices.h"
#include "host/physics/geometry.h"
#include "host/world/world.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

namespace vk::comets {
namespace {

using host::Body;
using host::operator+;
using host::operator-;
using host::operator*;
using host::Vessel;
using test::expect_near;

// Radius in metres given to the nucleus that add_nucleus builds. Tests read it back through
// nucleus.radius, so altitudes and surface distances follow if it changes.
constexpr double nucleus_radius = 2000;

// What one jets module is expected to show. The set-up tests take it as their parameter; the
// flight tests use it to choose the class to load and, through nucleus, the body to look up.
struct JetsClass {
  const char *name;
  const char *class_name;
  const char *nucleus;  // the body of the solar-system file it belongs to
  const char *date;
  double source_rate;
  VECTOR3 plus_y_pos;
  VECTOR3 minus_y_pos;
};

// Both jets of this class start at the same point and differ only in direction, whereas those of
// kerrin_a sit 650 either side of y = 0. A mix-up of the two positions therefore shows only in
// kerrin_a.
const JetsClass kerrin_b{"kerrin_b", "Kerrin/kerrin_b", "Kerrin-B",     "Sep 21 2010",
                         0.3,        {0, 385, -1150},   {0, 385, -1150}};
const JetsClass kerrin_a{"kerrin_a", "Kerrin/kerrin_a", "Kerrin-A",      "Sep 22 2010",
                         0.2,        {0, 650, -1960},   {0, -650, -1960}};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so it has to stay in the namespace of JetsClass. Without it a failure would dump the struct's
// raw bytes.
void PrintTo(const JetsClass &cls, std::ostream *os) {
  *os << cls.name;
}

class CometJetsTest : public test::WorldTest {
 protected:
  // Hands the vessel back as const, so a test that has to change the tank or the journal goes
  // through vk::test::writable. The vessel's name is derived from the class, as in "kerrin_b
  // jets".
  const Vessel &add_jets(const JetsClass &cls = kerrin_b) {
    return world().add_vessel(std::string(cls.name) + " jets", cls.class_name);
  }

  // A still nucleus of our own whose direction toward the Sun, seen from its centre, is
  // sun_dir, turned by rotation.
  Body &add_nucleus(VECTOR3 sun_dir, double rotation) {
    // The lookup is dereferenced unchecked, so the world must still hold the Sun. A test that
    // removes it has to call this first.
    const Body &sun = *world().find_body("Sun");
    Body nucleus;
    nucleus.name = "Test-Nucleus";
    nucleus.mass = 1e13;
    nucleus.radius = nucleus_radius;
    // The same angle goes into the offset and the current orientation, so that the two agree
    // before the first step.
    nucleus.rotation_offset = rotation;
    nucleus.orientation.angle = rotation;
    // The minus sign puts the nucleus opposite to sun_dir, which makes the Sun appear along
    // +sun_dir from it. With sun_dir {1, 0, 0} the nucleus lies 3e11 on the -x side of the Sun.
    // The argument is normalised here, so callers may pass a vector of any nonzero length.
    nucleus.pos = sun.pos - host::unit(sun_dir) * 3e11;
    nucleus.parent = &sun;
    return world().add_body(nucleus);
  }

  // The angle between the vessel's direction from the nucleus's centre and the Sun's
  // direction from there, projected into the equatorial plane.
  double angle_off_sun(const Vessel &v, const Body &nucleus) {
    VECTOR3 gpos;
    v.object->GetGlobalPos(gpos);
    VECTOR3 up = host::unit(gpos - nucleus.pos);
    VECTOR3 sun = world().find_body("Sun")->pos - nucleus.pos;
    sun.y = 0;
    // The arctangent of cross and dot product stays accurate near zero, where an arccosine of the
    // dot product loses digits. The checks against 1e-6 depend on that.
    return std::atan2(host::length(host::cross(up, host::unit(sun))),
                      host::dot(up, host::unit(sun)));
  }
};

// ---- Set-up

class CometJetsSetup : public CometJetsTest, public ::testing::WithParamInterface<JetsClass> {};

TEST_P(CometJetsSetup, BuildsAMeshlessAirframeWithAFullTank) {
  const JetsClass &cls = GetParam();
  const Vessel &v = add_jets(cls);

  EXPECT_STREQ(v.module->ModuleDate(), cls.date);
  EXPECT_EQ(v.setup.size, 4000);
  EXPECT_EQ(v.setup.empty_mass, 10);
  EXPECT_EQ(v.setup.visibility_limit, 0);
  EXPECT_EQ(v.setup.spot_limit, -1);
  EXPECT_FALSE(v.setup.focus_enabled);
  // The coefficients are a plain array, so they are copied into a vector to be compared by value
  // and not by address.
  EXPECT_EQ(std::vector<double>(v.setup.cw, v.setup.cw + 4),
            (std::vector<double>{0.3, 0.3, 0.6, 0.9}));
  expect_near(v.setup.rot_drag, {0.6, 0.6, 0.35}, 0);
  expect_near(v.setup.camera_offset, {0, 2, -6}, 0);
  ASSERT_EQ(v.setup.touchdown.size(), 3u);
  expect_near(v.setup.touchdown[0], {0, -1, -0.01}, 0);
  expect_near(v.setup.touchdown[1], {-1, 1, -0.01}, 0);
  expect_near(v.setup.touchdown[2], {1, 1, -0.01}, 0);
  EXPECT_TRUE(v.meshes.empty());

  // A fatal check, because the lines below index the tank and would read past the end of an empty
  // list.
  ASSERT_EQ(v.propellants.size(), 1u);
  EXPECT_EQ(v.propellants[comets::kTank].max_mass, 1000);
  EXPECT_EQ(v.propellants[comets::kTank].mass, 1000);
  EXPECT_EQ(v.propellants[comets::kTank].efficiency, 1.0);

  // The host calls made during the class set-up, in order.
  std::vector<std::string> setup_ops;
  const std::vector<std::string> ops = v.journal.ops();
  auto op = std::find(ops.begin(), ops.end(), "clbkClassSetup");
  ASSERT_NE(op, ops.end());
  // The first increment skips the clbkClassSetup entry itself. rfind with start position 0 can
  // match only at the beginning, so the loop ends at the next journal entry that starts with
  // "clbk", or at the end of the journal.
  for (++op; op != ops.end() && op->rfind("clbk", 0) != 0; ++op) setup_ops.push_back(*op);
  // The comparison pins the order as well as the set of calls. The tank has to exist before the
  // thrusters that draw on it, and the thrusters before the group and the exhaust streams that
  // refer to them.
  EXPECT_EQ(setup_ops, (std::vector<std::string>{
                           "SetSize", "SetEmptyMass", "SetVisibilityLimit", "SetEnableFocus",
                           "SetCW", "SetRotDrag", "SetCameraOffset", "SetTouchdownPoints",
                           "CreatePropellantResource", "CreateThruster", "CreateThruster",
                           "CreateThrusterGroup", "AddExhaustStream", "AddExhaustStream"}));
}

TEST_P(CometJetsSetup, HasTwoZeroThrustJetsAsItsMainEngineGroup) {
  const JetsClass &cls = GetParam();
  const Vessel &v = add_jets(cls);

  ASSERT_EQ(v.thrusters.size(), 2u);
  struct Jet {
    VECTOR3 pos, dir;
  };
  // Listed in thruster index order, +y before -y, because the loop pairs jets[i] with
  // v.thrusters[i].
  const Jet jets[] = {{cls.plus_y_pos, {0, 1, 0}}, {cls.minus_y_pos, {0, -1, 0}}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const host::ThrusterSpec &th = *v.thrusters[i].spec;
    expect_near(th.pos, jets[i].pos, 0);
    expect_near(th.dir, jets[i].dir, 0);
    // With a maximum thrust of 0 the jets exert no force at any level, so running them cannot push
    // the vessel off its place.
    EXPECT_EQ(th.max_thrust, 0);
    EXPECT_EQ(th.propellant, 0);
    EXPECT_EQ(th.isp, 1e9);
    EXPECT_EQ(th.isp_ref, 0);
    EXPECT_EQ(th.p_ref, 101400);
  }
  ASSERT_EQ(v.groups.size(), 1u);
  // Membership in the main group is what lets the time acceleration test read the jets' level back
  // as ENGINESTATUS::main.
  EXPECT_EQ(v.groups[0].type, THGROUP_MAIN);
  EXPECT_EQ(v.groups[0].members, (std::vector<int>{0, 1}));
}

TEST_P(CometJetsSetup, FeedsBothJetStreamsFromOneRecord) {
  const JetsClass &cls = GetParam();
  const Vessel &v = add_jets(cls);

  ASSERT_EQ(v.streams.size(), 2u);
  // Both streams must have been given the same record, not two records with equal contents, so
  // whatever is changed in it concerns both jets.
  EXPECT_EQ(v.streams[comets::kPlusYStream].record, v.streams[comets::kMinusYStream].record);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const host::Stream &s = v.streams[i];
    EXPECT_EQ(s.kind, host::Stream::Exhaust);
    EXPECT_EQ(s.thruster, i);
    // The streams are added without a position of their own and so take it from their thruster.
    EXPECT_FALSE(s.has_pos);
    ASSERT_NE(s.spec, nullptr);
    // The source rate is the one value here that differs between the classes: 0.3 for kerrin_b and
    // 0.2 for kerrin_a.
    vk::test::expect_stream_spec(*s.spec, {.flags = 0,
                                           .srcsize = 200,
                                           .srcrate = cls.source_rate,
                                           .v0 = 60,
                                           .srcspread = 10,
                                           .lifetime = 50,
                                           .growthrate = 180,
                                           .atmslowdown = 1.0,
                                           .ltype = PARTICLESTREAMSPEC::EMISSIVE,
                                           .levelmap = PARTICLESTREAMSPEC::LVL_SQRT,
                                           .lmin = 0.17,
                                           .lmax = 0.17,
                                           .atmsmap = PARTICLESTREAMSPEC::ATM_FLAT,
                                           .amin = 0.17,
                                           .amax = 0.17,
                                           .tex = nullptr});
  }
}

// The lambda names the instances after the class instead of a running number, as in
// BothNuclei/CometJetsSetup.HasTwoZeroThrustJetsAsItsMainEngineGroup/kerrin_b. GoogleTest requires
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothNuclei, CometJetsSetup, ::testing::Values(kerrin_b, kerrin_a),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Jets

TEST_F(CometJetsTest, JetsRunOnlyBelowATimeAccelerationOf100Point1) {
  const Vessel &v = add_jets();
  world().place_landed(v, *world().find_body("Kerrin-B"), 0, 0, 0);
  struct Case {
    double warp;
    double level;
  };
  // In sequence, so that each row also shows the switch from the row before, next frame.
  const Case cases[] = {{1, 1}, {100.1, 0}, {100, 1}, {1000, 0}, {100.1, 0}, {10, 1}};
  // One vessel lives through all rows, so their order matters. The level goes 1, 0, 1, 0, 0, 1:
  // the limit is exclusive, since 100 still runs and 100.1 does not, and the fifth row shows that
  // jets already off stay off.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.warp);
    world().set_time_acceleration(c.warp);
    world().step(0.01);
    EXPECT_EQ(v.thrusters[comets::kPlusYJet].level, c.level);
    EXPECT_EQ(v.thrusters[comets::kMinusYJet].level, c.level);
    ENGINESTATUS es{};
    oapiGetEngineStatus(v.handle(), &es);
    EXPECT_EQ(es.main, c.level);
  }
}

// ---- Placement on the nucleus

TEST_F(CometJetsTest, StandsOnTheEquatorWhereTheSunIsOverhead) {
  // The rotations include 10.0, more than a full turn, and negative Sun angles, so that the
  // vessel's longitude has to be wrapped in some rows and not in others.
  struct Case {
    const char *name;
    double rotation;   // of the nucleus, rad
    double sun_angle;  // direction toward the Sun in the global x-z plane, rad
    double sun_y;      // the Sun's direction out of that plane
  };
  const Case cases[] = {
      {"sun along +x, not turned", 0, 0, 0},
      {"sun along +z", 0, kPi / 2, 0},
      {"turned a little", 1.0, 2.5, 0},
      {"turned half round", kPi, -2.0, 0},
      {"turned almost full round", 6.0, 0.3, 0},
      {"sun along -x, turned", 2.0, kPi, 0},
      {"turned beyond a full turn", 10.0, 0.8, 0},
      {"sun above the equator", 4.0, -1.0, 0.6},
      {"sun below the equator", 0.5, 1.2, -0.9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own world, so the nucleus and vessel references are fetched again
    // inside the loop and must not be kept across this call.
    fresh_world();
    Body &nucleus =
        add_nucleus({std::cos(c.sun_angle), c.sun_y, std::sin(c.sun_angle)}, c.rotation);
    const Vessel &v = add_jets();
    // The starting place and heading are deliberately nonzero. The zero latitude and heading
    // checked below can then come only from the vessel placing itself.
    world().place_landed(v, nucleus, 1.0, 0.3, 0.7);

    world().step(0.01);

    EXPECT_TRUE(v.state().landed);
    EXPECT_EQ(v.state().ref, &nucleus);
    EXPECT_EQ(v.state().latitude, 0);
    EXPECT_EQ(v.state().heading, 0);
    EXPECT_LT(angle_off_sun(v, nucleus), 1e-6);
    EXPECT_NEAR(host::length(v.state().rpos), nucleus.radius, 1e-6);
    ASSERT_EQ(v.journal.count("DefSetStateEx"), 1u);
  }
}

// Uses the real nuclei of the solar system, which turn by themselves, where the other placement
// tests use a still one.
TEST_F(CometJetsTest, FollowsTheSunOnItsTurningNucleus) {
  for (const JetsClass &cls : {kerrin_b, kerrin_a}) {
    SCOPED_TRACE(cls.name);
    fresh_world();
    Body &nucleus = *world().find_body(cls.nucleus);
    // On a nucleus that does not turn the loop below would hold trivially, so a missing period
    // ends the test.
    ASSERT_GT(nucleus.rotation_period, 0);
    const Vessel &v = add_jets(cls);
    world().place_landed(v, nucleus, 0, 0, 0);
    for (int frame = 0; frame < 40; ++frame) {
      SCOPED_TRACE(frame);
      // The mass is lowered before every step, so finding 1000 afterwards proves a refill in that
      // very frame and not one left from an earlier frame.
      vk::test::writable(v).propellants[comets::kTank].mass = 250;  // whatever the streams took
      double rotation_before = nucleus.orientation.angle;
      world().step(60);
      // Placed before the frame's motion, then carried on by the nucleus's turn.
      double turn = std::remainder(nucleus.orientation.angle - rotation_before, 2 * kPi);
      EXPECT_NEAR(angle_off_sun(v, nucleus), std::abs(turn), 1e-4);
      EXPECT_TRUE(v.state().landed);
      EXPECT_EQ(v.propellants[comets::kTank].mass, 1000);
    }
  }
}

TEST_F(CometJetsTest, HandsOverALandedRecordWithNothingElseSet) {
  Body &nucleus = add_nucleus({1, 0, 0}, 0);
  const Vessel &v = add_jets();
  world().place_landed(v, nucleus, 2.0, 0.1, 0.2);
  world().set_time_acceleration(200);  // jets off, so that a stray thruster level would show
  world().step(0.01);

  ASSERT_EQ(v.journal.count("DefSetStateEx"), 1u);
  // The host journals the record's status, body, longitude, latitude, heading and flags.
  const host::Call &call = v.journal.nth("DefSetStateEx", 0);
  // Argument 1 is the status, where 1 means landed. Argument 3, the longitude, is left to the next
  // test, which works through its wrapping.
  EXPECT_EQ(call.i(1), 1);
  EXPECT_EQ(call.p(2), nucleus.handle());
  EXPECT_EQ(call.d(4), 0);
  EXPECT_EQ(call.d(5), 0);
  EXPECT_EQ(call.i(6), 0);
  EXPECT_EQ(v.thrusters[comets::kPlusYJet].level, 0);
  EXPECT_EQ(v.thrusters[comets::kMinusYJet].level, 0);
}

// The longitude is atan2(r.z, r.x) + pi - R, wrapped once into 0..2 pi, with r the
// nucleus's position relative to the Sun.
TEST_F(CometJetsTest, LongitudeFacesTheSunAndIsWrappedOnce) {
  struct Case {
    const char *name;
    VECTOR3 r;
    double rotation;
    double longitude;
  };
  // The limits themselves are not wrapped: exactly 0 and exactly 2 pi stay. With R = -1 the sum is
  // 2 pi + 1, which comes down to 1. With R = 10 the sum is about -6.858, and one added turn
  // leaves about -0.575, still negative.
  const Case cases[] = {
      {"r along +x, not turned", {1, 0, 0}, 0, kPi},
      {"exactly two kPi stays", {-1, 0, 0}, 0, 2 * kPi},
      {"exactly zero stays", {0, 0, -1}, kPi / 2, 0},
      {"below zero gains two kPi", {1, 0, 0}, 5.0, kPi - 5.0 + 2 * kPi},
      {"inside needs no wrap", {0, 0, 1}, 1.0, kPi / 2 + kPi - 1.0},
      {"above two kPi loses two kPi", {-1, 0, 0}, -1.0, kPi + kPi + 1.0 - 2 * kPi},
      {"a second turn is not taken off", {1, 0, 0}, 10.0, kPi - 10.0 + 2 * kPi},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh_world();
    Body &sun = *world().find_body("Sun");
    sun.pos = {0, 0, 0};
    Body &nucleus = add_nucleus(-c.r, c.rotation);
    // Replaces the position from add_nucleus, so that with the Sun at the origin r is exactly the
    // table's vector times 3e11. The sign of a zero matters here: atan2(+0, -1) is pi but
    // atan2(-0, -1) is -pi, which would turn the expected 2 pi into 0.
    nucleus.pos = c.r * 3e11;
    const Vessel &v = add_jets();
    world().place_landed(v, nucleus, 1.0, 0, 0);
    world().step(0.01);
    ASSERT_EQ(v.journal.count("DefSetStateEx"), 1u);
    // Compared without tolerance, so the table spells its expressions in the order of the formula
    // above, to round the same way.
    EXPECT_EQ(v.journal.nth("DefSetStateEx", 0).d(3), c.longitude);
  }
}

// ---- Re-placement and refill by altitude

TEST_F(CometJetsTest, IsPutBackAndRefilledOnlyBelowFiveMetres) {
  struct Case {
    double altitude;
    bool replaced;
  };
  const Case cases[] = {{0, true}, {4.999, true}, {5, false}, {5.001, false}, {300, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.altitude);
    fresh_world();
    Body &nucleus = add_nucleus({1, 0, 0}, 0);
    const Vessel &v = add_jets();
    // The vessel starts over +z while the Sun stands along +x. It is a quarter turn off, and the
    // small angle checked below can come only from being put back. An altitude of 5 gives exactly
    // 2005, so the limit is hit without rounding.
    const VECTOR3 rpos{0, 0, nucleus.radius + c.altitude};
    // Placed in flight and not landed, so that the landed flag afterwards tells whether the vessel
    // put itself back.
    world().place_flying(v, nucleus, rpos, {0, 0, 0});
    vk::test::writable(v).propellants[comets::kTank].mass = 400;
    // Drops the calls made during set-up and placement, so that the count below covers the one
    // step.
    vk::test::writable(v).journal.clear();

    world().step(0.01);

    EXPECT_EQ(v.journal.count("DefSetStateEx"), c.replaced ? 1u : 0u);
    EXPECT_EQ(v.state().landed, c.replaced);
    EXPECT_EQ(v.propellants[comets::kTank].mass, c.replaced ? 1000 : 400);
    if (c.replaced) {
      EXPECT_LT(angle_off_sun(v, nucleus), 1e-6);
    } else {
      EXPECT_NEAR(v.state().rpos.z, rpos.z, 1e-3);
    }
  }
}

// ---- Without a Sun or a nucleus

TEST_F(CometJetsTest, LeavesItsStateAloneWithoutASunOrANucleus) {
  struct Case {
    const char *name;
    const char *removed;  // the body taken out of the world
  };
  for (const Case &c : {Case{"no Sun", "Sun"}, Case{"no nucleus", "Test-Nucleus"}}) {
    SCOPED_TRACE(c.name);
    fresh_world();
    Body &nucleus = add_nucleus({1, 0, 0}, 0);
    const Vessel &v = add_jets();
    world().place_landed(v, nucleus, 1.0, 0.2, 0.3);
    vk::test::writable(v).propellants[comets::kTank].mass = 400;
    // Removal comes last, because add_nucleus needs the Sun and place_landed the nucleus. In the
    // second case the nucleus reference must not be used from here on.
    world().remove_body(c.removed);
    // Taken after the removal, so that a change of position caused by the removal itself is not
    // blamed on the vessel.
    const VECTOR3 before = v.state().rpos;
    vk::test::writable(v).journal.clear();

    world().step(0.01);

    EXPECT_EQ(v.journal.count("DefSetStateEx"), 0u);
    // The refill depends on the same bodies as the placement: with either one gone the tank keeps
    // its 400 although the vessel is on the ground.
    EXPECT_EQ(v.journal.count("SetPropellantMass"), 0u);
    EXPECT_EQ(v.propellants[comets::kTank].mass, 400);
    EXPECT_NEAR(host::length(v.state().rpos - before), 0, 1e-3);
    EXPECT_EQ(v.thrusters[comets::kPlusYJet].level,
              1);  // the jets still follow the time acceleration
  }
}

}  // namespace
}  // namespace vk::comets
