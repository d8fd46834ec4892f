// Thrust and rotation in empty space: the rocket equation, the propellant a burn uses, and
// the torque of a thruster off the centre of gravity.
#include <cmath>
#include <cstdio>

#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;

namespace {
class Thrust : public vk::test::FlightTest {};

// Angular momentum in global axes and the rotational energy of a vessel.
VECTOR3 momentum(const Vessel &v) {
  VECTOR3 i = v.setup.pmi * v.mass();
  const VECTOR3 w = v.state().vrot;
  return v.state().orientation * VECTOR3{i.x * w.x, i.y * w.y, i.z * w.z};
}
double energy(const Vessel &v) {
  VECTOR3 i = v.setup.pmi * v.mass();
  const VECTOR3 w = v.state().vrot;
  return 0.5 * (i.x * w.x * w.x + i.y * w.y * w.y + i.z * w.z * w.z);
}
}  // namespace

TEST_F(Thrust, MainEngineBurnFollowsTheRocketEquation) {
  // The fixture vessel: 100 kg empty, 50 kg tank, 1000 N at 2000 m/s, pushing along +z.
  struct Case {
    double burn, frame;  // s
    double used;         // kg
  } cases[] = {
      {40, 0.1, 20},     // part of the tank
      {120, 0.3, 50},    // the tank runs dry within a frame at 100 s; then no more push
      {7.5, 2.5, 3.75},  // long frames
  };
  for (const Case &c : cases) {
    flight_world(false, "Empty");
    const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
    const double isp = v.thrusters[0].spec->isp, m0 = v.mass();
    v.object->SetThrusterGroupLevel(THGROUP_MAIN, 1);
    long frames = std::lround(c.burn / c.frame);
    for (long i = 0; i < frames; ++i) world().step(c.frame);
    const double m1 = v.mass();
    const double dv = isp * std::log(m0 / m1);
    std::printf(
        "[ figure ] burn of %g s in frames of %g s: dv %.6f m/s, rocket equation %.6f "
        "m/s (error %.2e); propellant used %.9f kg, thrust/Isp x time %.9f kg\n",
        c.burn, c.frame, length(v.state().rvel), dv, length(v.state().rvel) / dv - 1, m0 - m1,
        c.used);
    EXPECT_NEAR(m0 - m1, c.used, 1e-9 * c.used) << c.burn;
    EXPECT_NEAR(length(v.state().rvel), dv, 1e-3 * dv) << c.burn;
    // Along the engine's direction, the vessel's +z; no turn from a thrust through the centre.
    EXPECT_NEAR(v.state().rvel.z, length(v.state().rvel), 1e-12 * dv);
    EXPECT_EQ(length(v.state().vrot), 0);
  }
}

TEST_F(Thrust, ThrusterOffTheCentreTurnsTheVesselAtTorqueOverInertia) {
  flight_world(false, "Empty");
  const Vessel &v = world().add_vessel("D", "Physics/drag_body");
  // 10 N up (+y) at the nose (z = 2): a torque of -20 N m about x, which lifts the nose.
  v.object->SetThrusterGroupLevel(THGROUP_ATT_PITCHUP, 1);
  const double m0 = v.mass();
  for (int i = 0; i < 10; ++i) world().step(0.1);
  // The spin rate is the torque over the inertia integrated over the burn, in which the
  // inertia falls with the mass: the integral of dt / m is ln(m0 / m1) / flow.
  const double m1 = v.mass(), flow = (m0 - m1) / 1.0;
  const double spin = -20 / v.setup.pmi.x * std::log(m0 / m1) / flow;
  EXPECT_NEAR(v.state().vrot.x, spin, 1e-9 * std::fabs(spin));
  EXPECT_NEAR(v.state().vrot.y, 0, 1e-12);
  EXPECT_NEAR(v.state().vrot.z, 0, 1e-12);
  // Turned by about spin x t / 2 about x: the nose rose.
  VECTOR3 nose = v.state().orientation.column(2);
  EXPECT_NEAR(nose.y, std::sin(-spin / 2), 1e-5);
  EXPECT_NEAR(nose.z, std::cos(-spin / 2), 1e-5);
  EXPECT_NEAR(nose.x, 0, 1e-12);
}

TEST_F(Thrust, TumblingVesselKeepsItsAngularMomentumAndEnergy) {
  flight_world(false, "Empty");
  const Vessel &v = world().add_vessel("D", "Physics/drag_body");
  VesselState &start = vk::test::writable(v).state();
  start.orientation = rotation_from_euler({0.3, -0.2, 0.1});
  start.vrot = {0.05, 2.0, 0.03};  // mostly about the middle axis of inertia (2, 3, 4)
  const VECTOR3 l0 = momentum(v);
  const double e0 = energy(v);
  double worst_momentum = 0, worst_energy = 0, worst_axes = 0;
  bool flipped = false;
  for (int i = 0; i < 3000; ++i) {
    world().step(0.1);
    worst_momentum = std::fmax(worst_momentum, length(momentum(v) - l0) / length(l0));
    worst_energy = std::fmax(worst_energy, std::fabs(energy(v) / e0 - 1));
    Mat3 r = v.state().orientation, rr = r.transposed() * r;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        worst_axes = std::fmax(worst_axes, std::fabs(rr.m[a][b] - (a == b ? 1 : 0)));
    flipped = flipped || v.state().vrot.y < 0;
  }
  std::printf(
      "[ figure ] 300 s of tumbling: angular momentum error %.2e, energy error %.2e, "
      "orientation off orthonormal by %.2e\n",
      worst_momentum, worst_energy, worst_axes);
  EXPECT_TRUE(flipped) << "the spin about the middle axis should tumble";
  EXPECT_LT(worst_momentum, 1e-6);
  EXPECT_LT(worst_energy, 1e-6);
  EXPECT_LT(worst_axes, 1e-12);
}
