// The air's moments on the sample return capsule: released across its airflow it swings its
// z axis into the airflow, damped by its rotational drag, as the planar equation of its
// motion says; without moment scales it keeps its attitude.
#include <cmath>
#include <cstdio>

#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::test::kPi;

namespace {

class AttitudeInAir : public vk::test::FlightTest {
 protected:
  // The wind tunnel, with the flight model that decides whether the capsule hands over its
  // moment scales (the realistic one, 1, does).
  void tunnel(int flight_model) {
    WorldOptions o = vk::test::test_options();
    o.roots.push_back(VK_PHYSICS_ROOT);
    o.motion = true;
    o.journal = false;
    o.system = "Air";
    o.flight_model = flight_model;
    fresh_world(o);
  }
};

// Degrees between the vessel's z axis and its velocity through the still air.
double angle_off_airflow(const Vessel &v) {
  VECTOR3 z = v.state().orientation.column(2), u = unit(v.state().rvel);
  return std::atan2(length(cross(z, u)), dot(z, u)) * 180 / kPi;
}

// The planar equation of the swing, I a'' + D a' + K sin a = 0, from rest at a0 (rad):
// the first time a falls below `below` (rad), by a fine fourth-order Runge-Kutta.
double swing_time(double inertia, double damping, double stiffness, double a0, double below) {
  double a = a0, w = 0, t = 0;
  const double h = 1e-4;
  auto acc = [&](double a_, double w_) {
    return -(damping * w_ + stiffness * std::sin(a_)) / inertia;
  };
  while (a >= below && t < 1000) {
    double k1a = w, k1w = acc(a, w);
    double k2a = w + k1w * h / 2, k2w = acc(a + k1a * h / 2, w + k1w * h / 2);
    double k3a = w + k2w * h / 2, k3w = acc(a + k2a * h / 2, w + k2w * h / 2);
    double k4a = w + k3w * h, k4w = acc(a + k3a * h, w + k3w * h);
    a += (k1a + 2 * k2a + 2 * k3a + k4a) * h / 6;
    w += (k1w + 2 * k2w + 2 * k3w + k4w) * h / 6;
    t += h;
  }
  return t;
}

}  // namespace

TEST_F(AttitudeInAir, CapsuleReleasedAcrossItsAirflowTurnsToFaceItOnlyWithMomentScales) {
  // 3000 m/s through air of 3.1e-4 kg/m^3: q = rho V^2 / 2 = 1395 Pa. The capsule: 45.7 kg,
  // inertia 0.08 x mass about x and y, size L = 1.5 m, cross sections 0.25 m^2 along x and
  // y, moment scales 0.001 (pitch and bank), rotational drag 1 on each axis. The moment
  // toward the airflow is K sin a with K = 0.001 q S L = 0.52 N m; the rotational drag
  // damps with D = rho / 2 L^4 V = 2.35 N m s; so w_n = sqrt(K / I) = 0.38 rad/s and
  // zeta = D / (2 sqrt(K I)) = 0.85: it swings into the airflow without overshooting far.
  struct Case {
    const char *across;
    VECTOR3 x, y, z;  // the capsule's axes in global axes; it flies along global +z
  } cases[] = {
      {"in pitch (airflow along y)", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {"in yaw (airflow along x)", {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
  };
  const double speed = 3000, altitude = 50000, facing = 5;  // m/s, m, degrees
  for (const Case &c : cases) {
    double turn_time = 0, reference = 0;
    for (int flight_model : {1, 0}) {
      tunnel(flight_model);
      Body &tunnel = *world().find_body("Tunnel");
      const Vessel &src = world().add_vessel("SRC", "Velkor/Velkor-SRC");
      const vk::host::Setup &s = src.setup;
      ASSERT_EQ(s.pitch_moment_scale, flight_model ? 0.001 : 0);
      ASSERT_EQ(s.bank_moment_scale, flight_model ? 0.001 : 0);
      place(src, tunnel, {tunnel.radius + altitude, 0, 0}, {0, 0, speed}, c.x, c.y, c.z);

      const double rho = tunnel.atmosphere.density(altitude), q = rho * speed * speed / 2;
      const double inertia = s.pmi.x * src.mass(), l = s.size;
      const double stiffness = 0.001 * q * s.cross_sections.y * l;
      const double damping = s.rot_drag.x * rho / 2 * l * l * l * l * speed;
      reference = swing_time(inertia, damping, stiffness, kPi / 2, facing * kPi / 180);
      ASSERT_NEAR(angle_off_airflow(src), 90, 1e-9);

      double first_facing = -1, worst_after = 0, least = 90;
      while (world().sim_time() < 3 * reference) {
        world().step(0.1);
        double a = angle_off_airflow(src);
        least = std::fmin(least, a);
        if (first_facing < 0 && a < facing) first_facing = world().sim_time();
        if (first_facing >= 0 && world().sim_time() > first_facing + reference) {
          worst_after = std::fmax(worst_after, a);
        }
      }
      if (flight_model == 0) {
        // No moment scales: nothing turns it, the airflow stays across.
        EXPECT_GT(least, 89) << c.across;
        EXPECT_LT(first_facing, 0) << c.across;
        continue;
      }
      turn_time = first_facing;
      ASSERT_GT(turn_time, 0) << c.across << ": never turned to face its airflow";
      // The undamped swing from 90 degrees reaches the airflow in a quarter period,
      // 1.854 / w_n; damping only delays it.
      EXPECT_GT(turn_time, 1.854 / std::sqrt(stiffness / inertia)) << c.across;
      EXPECT_NEAR(turn_time, reference, 0.1 * reference) << c.across;
      EXPECT_LT(worst_after, facing / 2) << c.across << ": did not settle into the airflow";
    }
    std::printf(
        "[ figure ] capsule across its airflow %s: faces it (within %.0f deg) after %.1f s; "
        "planar equation of the swing %.2f s\n",
        c.across, facing, turn_time, reference);
  }
}
