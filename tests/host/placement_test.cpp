// Landed placement on a rotating body, and propellant flow.
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/support/test_world.h"

using namespace vk::host;
using vk::kPi;

namespace {
class Placement : public vk::test::WorldTest {};
}  // namespace

TEST_F(Placement, LandedVesselReadsBackItsLongitudeLatitudeHeadingAndAltitude) {
  Body &earth = *world().find_body("Earth");
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  // The angles are in radians and are compared without wrapping, so a new case must lie in the
  // range the getters return. The longitudes here stay within -pi to pi and the headings within 0
  // to 2 pi.
  struct Case {
    double lon, lat, heading;
  } cases[] = {{0.3, 0.5, 1.0}, {-2.0, -0.7, 4.0}, {3.0, 0.0, 0.0}, {-0.1, 1.2, 6.0}};
  // The second pass runs after the Earth has turned for 5000 s, about 21 degrees. A placement that
  // left out the rotation would give the wrong longitude in at least one of the passes.
  for (double rotation_time : {0.0, 5000.0}) {
    world().run_until(rotation_time, 1000);
    for (const Case &c : cases) {
      world().place_landed(v, earth, c.lon, c.lat, c.heading);
      double lon, lat, rad, hdg;
      // The outputs have no initial value, so the test stops here if the call reports failure.
      ASSERT_TRUE(oapiGetEquPos(v.handle(), &lon, &lat, &rad));
      ASSERT_TRUE(oapiGetHeading(v.handle(), &hdg));
      EXPECT_NEAR(lon, c.lon, 1e-9);
      EXPECT_NEAR(lat, c.lat, 1e-9);
      EXPECT_NEAR(hdg, c.heading, 1e-9);
      EXPECT_NEAR(v.object->GetAltitude(), 0.0, 1e-6);
      EXPECT_EQ(v.object->GetSurfaceRef(), earth.handle());
      // The surface point of the convention (body axes times (cos lat cos lon, sin lat,
      // cos lat sin lon)), and the vessel's up axis along the vertical.
      const VECTOR3 dir = earth.orientation.to_global(
          {std::cos(c.lat) * std::cos(c.lon), std::sin(c.lat), std::cos(c.lat) * std::sin(c.lon)});
      // The vessel's local +y axis turned into global axes; a dot product of 1 with the unit
      // vertical means that the two coincide.
      VECTOR3 up;
      v.object->GlobalRot({0, 1, 0}, up);
      EXPECT_NEAR(dot(up, dir), 1.0, 1e-12);
    }
  }
}

TEST_F(Placement, StateRecordLandsTheVesselWhereItSays) {
  Body &earth = *world().find_body("Earth");
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  // Set before the record is applied, because landing puts the centre of gravity this far above
  // the ground; the altitude is then 2.5, not 0.
  v.object->SetCOG_elev(2.5);
  StateRecordV2 rec{};
  rec.version = 2;
  rec.rbody = earth.handle();
  rec.status = 1;
  // With latitude 0 and longitude 90 degrees the surface formula gives (0, 0, 1) in body axes, the
  // direction used for the position check below.
  rec.surf_lng = kPi / 2;
  rec.surf_lat = 0;
  rec.surf_hdg = kPi;
  v.object->DefSetStateEx(&rec);
  EXPECT_TRUE(v.state().landed);
  EXPECT_NEAR(v.object->GetAltitude(), 2.5, 1e-6);
  VECTOR3 g;
  v.object->GetGlobalPos(g);
  VECTOR3 rel = g - earth.pos;
  // On the equator at longitude 90 degrees east.
  EXPECT_NEAR(dot(rel, earth.orientation.to_global({0, 0, 1})), earth.radius + 2.5, 1e-3);
  // Only version 2 is expected to pass without a message; the same record marked version 1 must
  // leave one diagnostic naming the call.
  rec.version = 1;
  v.object->DefSetStateEx(&rec);
  expect_diagnostics({"DefSetStateEx"});
}

TEST_F(Placement, ThrusterDrawsLevelTimesThrustOverIspUntilEmpty) {
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");  // 1000 N, isp 2000, 50 kg
  v.object->SetThrusterLevel(v.thrusters[0].handle, 0.5);
  world().step(2.0);
  // The flow is 0.5 * 1000 / 2000 = 0.25 kg/s, so 2 s use 0.5 kg and leave 49.5 kg. The specific
  // impulse is in m/s here, so no standard gravity enters.
  EXPECT_NEAR(v.propellants[0].mass, 50 - 0.5 * 1000 / 2000.0 * 2.0, 1e-12);
  // At 0.5 kg a step the remaining 49.5 kg last 99 steps, so the tank runs dry about halfway. The
  // mass must then stop at exactly 0 and not go negative.
  for (int i = 0; i < 200; ++i) world().step(2.0);
  EXPECT_EQ(v.propellants[0].mass, 0.0);
  // An empty tank does not reset the commanded level.
  EXPECT_EQ(v.thrusters[0].level, 0.5);
}

TEST_F(Placement, ReleasedRecordKeepsOrientationAndFrame) {
  Body &earth = *world().find_body("Earth");
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  // Rotations about all three axes are given, so that a wrong order or sign in converting the
  // orientation would show in the matrix.
  world().place_flying(v, earth, {7e6, 0, 0}, {0, 0, 7500}, {0.3, -0.4, 1.1}, {0.01, 0.02, 0});
  VESSELSTATUS vs;
  v.object->GetStatus(vs);
  const Vessel *copy = world().create_vessel("G", "Fixture/fixture_vessel", vs);
  ASSERT_NE(copy, nullptr);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(copy->state().orientation.m[i][j], v.state().orientation.m[i][j], 1e-12);
  // Position and rotation rate are compared exactly, while the orientation above is allowed
  // rounding from its conversion.
  EXPECT_EQ(copy->state().rpos.x, 7e6);
  EXPECT_EQ(copy->state().vrot.y, 0.02);
}

TEST_F(Placement, ALandedVesselCarriedByItsBodyStandsWhereItWouldBePlacedAnew) {
  // A landed vessel keeps its place in its body's own axes and turns with the body frame by
  // frame (on a body that does not turn, it stays). After any of these changes during the
  // run, it must stand, to the bit, where a vessel placed there anew stands.
  const struct Case {
    const char *what, *body;
    // Applied between the two runs of steps, so the vessel has already been carried for a while
    // and must go on being carried correctly afterwards.
    std::function<void(World &, const Vessel &, Body &)> change;
  } cases[] = {
      {"on the tilted Earth", "Earth", [](World &, const Vessel &, Body &) {}},
      {"on a nucleus turning about +y", "Kerrin-A", [](World &, const Vessel &, Body &) {}},
      {"on a body that does not turn", "Rock", [](World &, const Vessel &, Body &) {}},
      {"moved to another place", "Earth",
       [](World &w, const Vessel &v, Body &b) { w.place_landed(v, b, -2.0, -0.7, 4.0); }},
      {"moved along its parallel, its heading kept", "Earth",
       [](World &w, const Vessel &v, Body &b) { w.place_landed(v, b, 1.1, 0.5, 1.0); }},
      {"moved on a body that does not turn", "Rock",
       [](World &w, const Vessel &v, Body &b) { w.place_landed(v, b, 3.0, 0.2, 0.5); }},
      {"its centre of gravity raised", "Kerrin-A",
       [](World &, const Vessel &v, Body &) { v.object->SetCOG_elev(4.5); }},
      {"its centre of gravity raised on a body that does not turn", "Rock",
       [](World &, const Vessel &v, Body &) { v.object->SetCOG_elev(4.5); }},
      {"the body's radius changed", "Rock",
       [](World &, const Vessel &, Body &b) { b.radius += 10; }},
      {"the body set turning", "Rock",
       [](World &, const Vessel &, Body &b) { b.rotation_period = 900; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a world of its own, because some of the changes alter the body itself.
    World &w = fresh_world();
    // The rotation period is left at its default, which gives a body that does not turn until the
    // last case sets one.
    Body rock;
    rock.name = "Rock";
    rock.mass = 1e12;
    rock.radius = 2000;
    rock.rotation_offset = 0.25;
    rock.pos = {3e11, 0, 1e9};
    w.add_body(rock);
    Body &body = *w.find_body(c.body);
    const Vessel &carried = w.add_vessel("Carried", "Fixture/fixture_vessel");
    w.place_landed(carried, body, 0.3, 0.5, 1.0);
    for (int i = 0; i < 5; ++i) w.step(100);
    c.change(w, carried, body);
    // Another 500 s. With the period of 900 s set in the last case, this is 5/9 of a turn, or 200
    // degrees, so a vessel left behind by the body would be far off.
    for (int i = 0; i < 5; ++i) w.step(100);
    // Made after the last step, so no step separates its placement from the comparison.
    const Vessel &placed = w.add_vessel("Placed", "Fixture/fixture_vessel");
    // The new vessel needs the same height of its centre of gravity, which some of the cases have
    // changed, or the positions could not match.
    placed.object->SetCOG_elev(carried.setup.cog_elev);
    w.place_landed(placed, body, carried.state().longitude, carried.state().latitude,
                   carried.state().heading);
    const VesselState &a = carried.state(), &b = placed.state();
    // memcmp asks for identical bits, so even 0 and -0 differ. A carried state that gathered
    // rounding from frame to frame would fail here.
    EXPECT_EQ(std::memcmp(&a.rpos, &b.rpos, sizeof a.rpos), 0);
    EXPECT_EQ(std::memcmp(&a.rvel, &b.rvel, sizeof a.rvel), 0);
    EXPECT_EQ(std::memcmp(&a.orientation, &b.orientation, sizeof a.orientation), 0);
    // The checks above would also pass if both vessels were wrong in the same way; this one ties
    // the distance to the body's current radius.
    EXPECT_NEAR(length(a.rpos), body.radius + carried.setup.cog_elev, 1e-6);
  }
}
