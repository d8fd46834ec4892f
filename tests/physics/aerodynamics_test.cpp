// The air: drag on each axis and the terminal speed it gives, the lift function at every
// evaluation, rotational drag, and the air's moments turning a vessel toward its airflow.
#include <cmath>
#include <cstdio>

#include "host/physics/atmosphere.h"
#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::test::kPi;

namespace {
class Aerodynamics : public vk::test::FlightTest {
 protected:
  // Gravity less the centrifugal pull for a body resting in the air over the equator.
  static double apparent_gravity(const Body &earth, double r) {
    double w = 2 * kPi / earth.rotation_period;
    return earth.gm() / (r * r) - w * w * r;
  }
};
}  // namespace

TEST_F(Aerodynamics, DragBodyFallsAtTheTerminalSpeedOfItsFallingAxis) {
  // The drag body: 30 kg, drag coefficients 0.5 (moving forward), 0.8 (backward), 1.0 (x),
  // 1.2 (y), cross sections (1.5, 2.0, 2.5). Over the equator at longitude 0 the vertical is
  // the global +x axis; each case turns a different vessel axis into it.
  const VECTOR3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  struct Case {
    const char *falling;
    VECTOR3 x, y, z;  // the vessel's axes in global axes
    double cw, area;
  } cases[] = {
      {"forward, nose down", Z, Y, -X, 0.5, 2.5},
      {"backward, nose up", Y, Z, X, 0.8, 2.5},
      {"along x", -X, Y, -Z, 1.0, 1.5},
      {"along y", Z, X, Y, 1.2, 2.0},
  };
  for (const Case &c : cases) {
    flight_world(false);
    Body &earth = *world().find_body("Earth");
    const Vessel &v = world().add_vessel("D", "Physics/drag_body");
    VECTOR3 start{earth.radius + 3000, 0, 0};
    place(v, earth, start, air_velocity(earth, start), c.x, c.y, c.z);
    world().run_until(40, 0.1);
    double r = length(v.state().rpos);
    VECTOR3 air = v.state().rvel - air_velocity(earth, v.state().rpos);
    double sink = -dot(air, v.state().rpos / r);
    double terminal = std::sqrt(2 * v.mass() * apparent_gravity(earth, r) /
                                (standard_density(r - earth.radius) * c.cw * c.area));
    std::printf(
        "[ figure ] drag body falling %s at %.0f m: %.4f m/s, terminal speed %.4f m/s "
        "(error %.2e)\n",
        c.falling, r - earth.radius, sink, terminal, sink / terminal - 1);
    EXPECT_NEAR(sink, terminal, 0.02 * terminal) << c.falling;
    // The air carries it round with the Earth: almost no wind across it.
    EXPECT_LT(length(air - v.state().rpos / r * -sink), 0.05 * sink) << c.falling;
  }
}

TEST_F(Aerodynamics, LiftFunctionIsAskedAtEveryEvaluationWithTheAngleOfAttack) {
  flight_world();
  Body &earth = *world().find_body("Earth");
  const Vessel &v = world().add_vessel("D", "Physics/drag_body");
  LiftLog &log = lift_log();
  struct Case {
    double altitude, aoa;  // m, rad
    long calls_per_frame;  // the four evaluations of a step in air, none above it
  } cases[] = {
      {30000, 10 * kPi / 180, 4}, {30000, -25 * kPi / 180, 4}, {50000, 0, 4}, {300000, 0.2, 0}};
  for (const Case &c : cases) {
    // Flying east at 300 m/s through the air, the nose pitched up by the angle of attack.
    VECTOR3 pos{earth.radius + c.altitude, 0, 0}, up{1, 0, 0}, east{0, 0, 1};
    VECTOR3 nose = east * std::cos(c.aoa) + up * std::sin(c.aoa);
    VECTOR3 top = up * std::cos(c.aoa) - east * std::sin(c.aoa);
    place(v, earth, pos, air_velocity(earth, pos) + east * 300, cross(top, nose), top, nose);
    log = LiftLog{};
    for (int i = 0; i < 10; ++i) world().step(0.1);
    EXPECT_EQ(log.calls, 10 * c.calls_per_frame) << c.altitude;
    if (c.calls_per_frame) {
      EXPECT_NEAR(log.first_aoa, c.aoa, 1e-9) << c.altitude;
    }
  }
}

TEST_F(Aerodynamics, LiftActsAcrossTheAirflowWithItsCoefficient) {
  // Level flight at 30 km with the nose along the airflow; one short frame with and one
  // without a lift coefficient of 0.5 on the 2 square metres seen from above.
  double climb[2];
  for (int with_lift = 0; with_lift < 2; ++with_lift) {
    flight_world(false);
    Body &earth = *world().find_body("Earth");
    const Vessel &v = world().add_vessel("D", "Physics/drag_body");
    lift_log() = LiftLog{};
    lift_log().coefficient = with_lift ? 0.5 : 0;
    VECTOR3 pos{earth.radius + 30000, 0, 0}, up{1, 0, 0}, east{0, 0, 1};
    place(v, earth, pos, air_velocity(earth, pos) + east * 300, cross(up, east), up, east);
    world().step(0.01);
    climb[with_lift] = v.state().rvel.x;
    lift_log().coefficient = 0;
  }
  double expected = 0.5 * standard_density(30000) * 300 * 300 * 0.5 * 2.0 / 30 * 0.01;
  EXPECT_NEAR(climb[1] - climb[0], expected, 0.01 * expected);
}

TEST_F(Aerodynamics, RotationalDragDampsEachAxisInAirOnly) {
  // The drag body (size 1 m, 30 kg, inertia (2, 3, 4) x mass, rotational drag (0.5, 1, 2))
  // spinning at rest in the tunnel's still air of 3.1e-4 kg/m^3: about each axis the drag
  // torque -c rho / 2 L^5 w |w| gives dw/dt = -k w^2 with k = c rho L^5 / (2 I), so that
  // w(t) = w0 / (1 + k w0 t). Above the air the spin keeps.
  const double drag[3] = {0.5, 1.0, 2.0}, pmi[3] = {2, 3, 4}, w0 = 20, t = 20;
  for (int axis = 0; axis < 3; ++axis) {
    for (double altitude : {50000.0, 150000.0}) {
      flight_world(false, "Air");
      Body &tunnel = *world().find_body("Tunnel");
      const Vessel &v = world().add_vessel("D", "Physics/drag_body");
      VECTOR3 pos{tunnel.radius + altitude, 0, 0};
      VECTOR3 spin{axis == 0 ? w0 : 0, axis == 1 ? w0 : 0, axis == 2 ? w0 : 0};
      place(v, tunnel, pos, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, spin);
      world().run_until(t, 0.1);
      const double rho = tunnel.atmosphere.density(altitude);
      const double k = drag[axis] * rho / (2 * pmi[axis] * v.mass());
      const double expected = w0 / (1 + k * w0 * t);
      EXPECT_NEAR(length(v.state().vrot), expected, 1e-4 * expected)
          << "axis " << axis << " at " << altitude << " m";
      EXPECT_NEAR(dot(v.state().vrot, spin) / w0, length(v.state().vrot), 1e-9);
      if (rho == 0) {
        EXPECT_EQ(length(v.state().vrot), w0);
      }
    }
  }
}

TEST_F(Aerodynamics, LiftFunctionGivingNoNumberIsReportedAndFliesAsNoLift) {
  flight_world();
  Body &earth = *world().find_body("Earth");
  const Vessel &v = world().add_vessel("D", "Physics/drag_body");
  lift_log() = LiftLog{};
  lift_log().coefficient = std::nan("");
  VECTOR3 pos{earth.radius + 30000, 0, 0}, up{1, 0, 0}, east{0, 0, 1};
  place(v, earth, pos, air_velocity(earth, pos) + east * 300, cross(up, east), up, east);
  world().step(0.1);
  lift_log().coefficient = 0;
  expect_diagnostics(
      {"SetLiftCoeffFunc", "SetLiftCoeffFunc", "SetLiftCoeffFunc", "SetLiftCoeffFunc"});
  EXPECT_TRUE(std::isfinite(length(v.state().rpos)) && std::isfinite(length(v.state().rvel)));
  EXPECT_GT(v.altitude(), 29000);
}
