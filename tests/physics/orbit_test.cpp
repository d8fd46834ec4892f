// Gravity and the bodies' orbits: a vessel in a circular Earth orbit, a planet and a nucleus
// on theirs, the reference body changing hands, and the solar-system file's orbits.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

#include "host/physics/geometry.h"
#include "tests/physics/flight_test.h"

using namespace vk::host;
using vk::test::kPi;

namespace {
// Adds nothing to the flight fixture; it gives these tests a suite name of their own and the
// fixture's world() and flight_world().
class Orbits : public vk::test::FlightTest {};
}  // namespace

// Flies the vessel through the ordinary step loop and measures drift two ways: the worst radius
// error over all frames, and how far the end point lies from the start.
TEST_F(Orbits, CircularOrbitAt7000KmKeepsItsRadiusOverTenRevolutions) {
  flight_world(false);
  Body &earth = *world().find_body("Earth");
  const Vessel &v = world().add_vessel("Orbiter", "Fixture/fixture_vessel");
  // On a circle gravity supplies just the centripetal pull, so speed is sqrt(gm / r). With a gm of
  // about 3.986e14 that gives about 7546 m/s, and a period of about 5830 s.
  const double r0 = 7.0e6, speed = std::sqrt(earth.gm() / r0);
  const double period = 2 * kPi * r0 / speed;
  // Inclined 30 degrees to the equator, so that every axis takes part.
  world().place_flying(v, earth, {r0, 0, 0}, {0, speed * 0.5, speed * std::cos(kPi / 6)});
  double worst = 0;
  // Rounding to whole frames ends the run up to half a frame, 0.05 s, away from ten exact
  // revolutions. At about 7546 m/s that is up to 377 m, which the 700 m allowed for the return to
  // the start (1e-4 of r0) has to cover.
  long frames = std::lround(10 * period / 0.1);
  for (long i = 0; i < frames; ++i) {
    world().step(0.1);
    // Taken in each frame, because an error that swings within a revolution could vanish again by
    // the end.
    worst = std::fmax(worst, std::fabs(length(v.state().rpos) - r0) / r0);
    ASSERT_FALSE(v.state().landed);
  }
  std::printf(
      "[ figure ] 7000 km orbit, 10 revolutions (%ld frames of 0.1 s): largest radius "
      "error %.3e (%.4g m)\n",
      frames, worst, worst * r0);
  RecordProperty("largest_radius_error", std::to_string(worst));
  EXPECT_LT(worst, 1e-3);
  EXPECT_EQ(v.state().ref, &earth);
  // Back where it started after whole revolutions.
  EXPECT_LT(length(v.state().rpos - VECTOR3{r0, 0, 0}), 1e-4 * r0);
}

TEST_F(Orbits, BodiesGoRoundTheSunOnCirclesAtTheRateOfItsGravity) {
  for (const char *name : {"Earth", "Nucleus"}) {
    flight_world(false, "Orbits");
    const Body &sun = *world().find_body("Sun");
    const Body &b = *world().find_body(name);
    // These are copies, taken before the first step: sun and b refer to live bodies, whose values
    // change as the world steps.
    const VECTOR3 sun0 = sun.pos, r0 = b.pos - sun.pos, v0 = b.vel;
    // Kepler's third law for a circle of radius r about the Sun.
    const double r = length(r0), period = 2 * kPi * std::sqrt(r * r * r / sun.gm());
    for (int i = 0; i < 1000; ++i) world().step(period / 4 / 1000);
    // A quarter turn on, in the plane and sense of the file's position and velocity.
    EXPECT_LT(length(b.pos - sun.pos - unit(v0) * r) / r, 1e-9) << name;
    // After a quarter turn the velocity points against the starting radius, at the circular speed
    // sqrt(gm / r). Adding that speed along the starting radius should therefore leave almost
    // nothing.
    EXPECT_LT(length(b.vel + unit(r0) * std::sqrt(sun.gm() / r)) / length(v0), 1e-9) << name;
    EXPECT_EQ(length(sun.pos - sun0), 0);
  }
}

TEST_F(Orbits, WithoutMotionTheBodiesStayPut) {
  flight_world(true, "Orbits", false);
  Body &earth = *world().find_body("Earth");
  VECTOR3 start = earth.pos;
  world().run_until(86400, 3600);
  EXPECT_EQ(length(earth.pos - start), 0);
  // Standing still in space does not stop the spin. The angle starts at zero and is wrapped to one
  // turn: a period of 86164 s, for example, makes 1.0027 turns in the day and leaves about 0.017
  // rad.
  EXPECT_NEAR(earth.orientation.angle, std::fmod(2 * kPi * 86400 / earth.rotation_period, 2 * kPi),
              1e-12);
}

TEST_F(Orbits, AVesselNearerANucleusThanTheEarthFliesAboutTheNucleus) {
  flight_world(true, "Orbits");
  Body &earth = *world().find_body("Earth");
  Body &nucleus = *world().find_body("Nucleus");
  const Vessel &v = world().add_vessel("Probe", "Fixture/fixture_vessel");
  // Given relative to the Earth, but 20 km from the nucleus and drifting past it.
  VECTOR3 offset{20000, 0, 0}, drift{0, 0, 5}, nucleus_vel = nucleus.vel;
  // Adding the difference of the two bodies' positions and velocities turns nucleus-relative
  // values into the Earth-relative ones that place_flying is given here.
  world().place_flying(v, earth, nucleus.pos - earth.pos + offset, nucleus.vel - earth.vel + drift);
  // Must be read before the step, while rpos is still relative to the Earth. Afterwards it is
  // relative to the nucleus, so the later position is asked for in the global frame instead.
  VECTOR3 before = earth.pos + v.state().rpos;
  world().step(1);
  ASSERT_EQ(v.state().ref, &nucleus);
  EXPECT_EQ(v.object->GetSurfaceRef(), nucleus.handle());
  // The 5 m drift is square to the 20 km offset and lengthens it by less than a millimetre, so the
  // altitude is practically 20 km less the radius.
  EXPECT_NEAR(v.object->GetAltitude(), length(offset + drift * 1) - nucleus.radius, 0.01);
  VECTOR3 after;
  v.object->GetGlobalPos(after);
  // Where the drift and the nucleus's orbit took it: no jump in the global frame.
  EXPECT_NEAR(length(after - before - (nucleus_vel + drift) * 1), 0, 0.1);
}

TEST_F(Orbits, SolarSystemFileRefusesBodiesItCannotFly) {
  // The process id keeps test processes running at the same time out of each other's files.
  auto root = std::filesystem::temp_directory_path() / ("vk_orbits_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "Config");
  const std::string sun = "BODY Sun\n  Mass 2e30\n  Radius 7e8\nEND\n";
  // Each case spoils one thing. The circular speed at 1.5e11 m from this Sun is about 29831 m/s:
  // "slow" has the right direction but only 20000 m/s, while "radial" has nearly the right speed
  // but points along the radius.
  struct Case {
    const char *name, *text, *message;
    int line;
  } cases[] = {
      {"slow",
       "BODY P\n  Mass 1e24\n  Radius 6e6\n  Parent Sun\n  Pos 1.5e11 0 0\n"
       "  Vel 0 0 20000\nEND\n",
       "Vel is not a circular orbit about Sun", 10},
      {"radial",
       "BODY P\n  Mass 1e24\n  Radius 6e6\n  Parent Sun\n  Pos 1.5e11 0 0\n"
       "  Vel 29800 0 0\nEND\n",
       "Vel is not a circular orbit about Sun", 10},
      {"orphan", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Parent Moon\n  Pos 1.5e11 0 0\nEND\n",
       "parent \"Moon\" is not a body defined above", 8},
      {"one_point", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Atmosphere Table 0 1.2\nEND\n",
       "Atmosphere Table: needs at least two points", 8},
      {"no_density", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Atmosphere Table 0 1.2 100\nEND\n",
       "Atmosphere Table: an altitude without a density", 8},
      {"vacuum", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Atmosphere Table 0 1.2 100 0\nEND\n",
       "Atmosphere Table: densities must be positive", 8},
      {"sinking", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Atmosphere Table 100 1 50 2\nEND\n",
       "Atmosphere Table: altitudes must rise", 8},
      {"words", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Atmosphere Table 0 1 high 2\nEND\n",
       "Atmosphere Table: expected numbers", 8},
      {"thick", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Atmosphere Thick\nEND\n",
       "expected \"Atmosphere None\", \"Atmosphere Standard\"", 8},
      {"twice", "BODY P\n  Mass 1e24\n  Radius 6e6\n  Atmosphere Standard None\nEND\n",
       "unexpected \"None\" after the atmosphere", 8},
      {"j2_word", "BODY P\n  Mass 1e24\n  Radius 6e6\n  J2 oblate\nEND\n",
       "expected \"J2 coefficient\" or \"J2 coefficient reference-radius\"", 8},
      {"j2_radius", "BODY P\n  Mass 1e24\n  Radius 6e6\n  J2 1e-3 -6e6\nEND\n",
       "J2: the reference radius must be a positive number", 8},
      // Found at the block's end, named at its own line.
      {"j2_large", "BODY P\n  Mass 1e24\n  Radius 6e6\n  J2 0.05 1.5e7\n  Pos 0 0 0\nEND\n",
       "J2 is too large for the body", 8},
  };
  for (const Case &c : cases) {
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the World reads it.
    std::ofstream(root / "Config" / (std::string(c.name) + ".cfg")) << sun << c.text;
    WorldOptions o = vk::test::test_options();
    o.roots = {root};
    o.system = c.name;
    o.motion = true;
    // Drops the fixture's own world first, so that it and the local one never exist together.
    world_.reset();
    try {
      World w(o);
      // Reached only if the constructor did not throw. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError &e) {
      EXPECT_EQ(e.line, c.line) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_EQ(e.file, (root / "Config" / (std::string(c.name) + ".cfg")).string());
    }
  }
  // The same body on its circular speed flies.
  std::ofstream(root / "Config" / "good.cfg")
      << sun << "BODY P\n  Mass 1e24\n  Radius 6e6\n  Parent Sun\n  Pos 1.5e11 0 0\n"
      << "  Vel 0 0 " << std::sqrt(Body::kGravitationalConstant * 2e30 / 1.5e11) << "\nEND\n";
  // The speed above was written with the stream's default six significant digits, so the
  // circular-orbit check has to accept a rounding error of that size.
  WorldOptions o = vk::test::test_options();
  o.roots = {root};
  o.system = "good";
  o.motion = true;
  World w(o);
  EXPECT_TRUE(w.find_body("P")->orbiting);
  std::filesystem::remove_all(root);
}

TEST_F(Orbits, CraftReleasedDuringAFrameStartsMovingInTheNext) {
  flight_world();
  Body &earth = *world().find_body("Earth");
  const Vessel &parent = world().add_vessel("F", "Fixture/fixture_vessel");
  const double r = 7.0e6, speed = std::sqrt(earth.gm() / r);
  world().place_flying(parent, earth, {r, 0, 0}, {0, 0, speed});
  world().press_key(parent, OAPI_KEY_J);  // the fixture releases a copy in its next pre-step
  // The parent's place at the start of the frame, which is where the copy is expected to appear.
  const VECTOR3 released_at = parent.state().rpos;
  world().step(0.1);
  const Vessel &child = world().vessel("F-1");
  // Exact equality: the copy made in this step's pre-step must not be moved by the same step.
  EXPECT_EQ(length(child.state().rpos - released_at), 0);
  EXPECT_NEAR(length(parent.state().rpos - released_at), speed * 0.1, 0.01);
  world().step(0.1);
  // Two steps have passed but the child has flown only one, so it is about 755 m from the release
  // point, not twice that.
  EXPECT_NEAR(length(child.state().rpos - released_at), speed * 0.1, 0.01);
}

TEST(Angles, TheRemainderOfTwoPiIsFmodsToTheBit) {
  const double two_pi = 2 * kPi;
  std::vector<double> angles = {0.0,        -0.0,      1e-300, -1e-300,   two_pi, -two_pi,
                                3 * two_pi, 1e15,      -1e15,  0x1p50,    0x1p60, 1e300,
                                INFINITY,   -INFINITY, NAN,    two_pi / 2};
  // Next to whole turns, where the quotient rounds to the next integer.
  for (double k : {1.0, 2.0, 7.0, 1e3, 12345.0, 1e6, 1e9})
    for (double turns : {k * two_pi, -k * two_pi}) {
      double a = turns;
      // Backs off four representable values toward zero. The next loop then records eight in a
      // row: four short of the turn, the turn itself and three beyond it. Aiming at 2 * turns
      // moves away from zero for either sign.
      for (int i = 0; i < 4; ++i) a = std::nextafter(a, 0.0);
      for (int i = 0; i < 8; ++i, a = std::nextafter(a, 2 * turns)) angles.push_back(a);
    }
  // And a spread over the angles a rotation reaches in a long run.
  unsigned long long x = 88172645463325252ull;
  for (int i = 0; i < 200000; ++i) {
    // A xorshift generator with a fixed non-zero seed, so each run tests the same angles and a
    // failure can be repeated.
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // Keeps the top 53 bits, as many as a double holds exactly, which puts u in [0, 1).
    const double u = static_cast<double>(x >> 11) / 0x1p53;
    // Cycles through sixteen scales, from 1 to 1e15, with both signs. For example u = 0.75 at i =
    // 3 gives 250 rad.
    angles.push_back((u - 0.5) * std::pow(10.0, static_cast<double>(i % 16)));
  }
  int wrong = 0;
  for (double a : angles) {
    const double want = std::fmod(a, two_pi), got = fmod_two_pi(a);
    // Comparing bytes tells -0.0 from 0.0, which == would not. Two NaNs pass whatever their bits;
    // every mismatch is counted but only the first four are printed.
    if (std::memcmp(&want, &got, sizeof want) != 0 && !(std::isnan(want) && std::isnan(got)))
      if (++wrong < 5) ADD_FAILURE() << std::hexfloat << a << ": " << got << " for " << want;
  }
  EXPECT_EQ(wrong, 0) << "of " << angles.size();
}

TEST_F(Orbits, ABodyMovedBetweenFramesPullsFromItsNewPlaceFromTheNextStepsStart) {
  // Moving a body by hand between frames must give the path that a body put there anew gives:
  // nothing of the bodies is kept from the step before.
  auto fly = [&](bool put_anew) {
    flight_world(false);
    Body &earth = *world().find_body("Earth");
    Body rock;
    rock.name = "Rock";
    rock.mass = 1e22;
    rock.radius = 1e5;
    rock.pos = earth.pos + VECTOR3{1e8, 0, 0};
    world().add_body(rock);
    const Vessel &v = world().add_vessel("Probe", "Fixture/fixture_vessel");
    world().place_flying(v, earth, {7e6, 0, 0}, {0, 0, 7500});
    // Runs twenty frames with the rock far off, so that anything wrongly carried over from an
    // earlier step would exist by the time it moves.
    for (int frame = 0; frame < 20; ++frame) world().step(1);
    // Brings the rock from about 9.3e7 m to about 1.3e7 m from the vessel, which makes its pull
    // some fifty times stronger. A stale position would show in the one step that follows.
    rock.pos = earth.pos + VECTOR3{2e7, 0, 0};
    if (put_anew) {
      world().remove_body("Rock");
      world().add_body(rock);
    } else {
      world().find_body("Rock")->pos = rock.pos;
    }
    world().step(1);
    // Returned by value, since the second flight sets up its world again before the two results
    // are compared.
    return std::pair{v.state().rpos, v.state().rvel};
  };
  const auto [moved_pos, moved_vel] = fly(false);
  const auto [anew_pos, anew_vel] = fly(true);
  for (int i = 0; i < 3; ++i) {
    // Steps through x, y and z as consecutive doubles. The match must be exact, as both flights
    // should do the same arithmetic.
    EXPECT_EQ((&moved_pos.x)[i], (&anew_pos.x)[i]) << i;
    EXPECT_EQ((&moved_vel.x)[i], (&anew_vel.x)[i]) << i;
  }
}

TEST(BodiesKept, AreUsedAgainOnlyForTheSameTimeAndTheSameCourses) {
  Bodies bodies;
  auto add = [&](const char *name, double mass, VECTOR3 pos, VECTOR3 vel, const Body *parent) {
    auto b = std::make_unique<Body>();
    b->name = name;
    b->mass = mass;
    b->radius = 1e6;
    b->rotation_period = 86400;
    b->pos = pos;
    b->vel = vel;
    b->parent = parent;
    bodies.push_back(std::move(b));
    // The vector owns the body through a unique_ptr, so this raw pointer stays valid when the
    // vector grows or its entries are swapped.
    return bodies.back().get();
  };
  Body *star = add("Star", 2e30, {0, 0, 0}, {0, 0, 0}, nullptr);
  Body *planet = add("Planet", 6e24, {1.5e11, 0, 0}, {0, 0, 3e4}, star);
  set_circular_orbit(*planet, *star);
  // Refers to the bodies rather than copying them, so the edits made further down are seen through
  // this same ephemeris.
  const Ephemeris e{bodies, 51544.5, true};
  std::vector<BodyMotion> now;
  e.at(10, now);
  e.place(now);
  BodiesAt kept;
  ASSERT_EQ(kept.at(e, 10), nullptr) << "nothing kept yet";
  kept.keep(e, 10, now);
  ASSERT_NE(kept.at(e, 10), nullptr);
  EXPECT_EQ(kept.at(e, 10)->size(), 2u);
  // The time has to match exactly; even 1e-7 s off counts as another time.
  EXPECT_EQ(kept.at(e, 10.0000001), nullptr);
  EXPECT_EQ(kept.at({bodies, 51545.5, true}, 10), nullptr) << "another date";
  EXPECT_EQ(kept.at({bodies, 51544.5, false}, 10), nullptr) << "without motion";

  // Each edit of what the ephemeris reads makes the kept bodies stale; undone, they hold again.
  const struct {
    const char *what;
    std::function<void(Body &)> edit;
  } edits[] = {
      {"moved", [](Body &b) { b.pos.x += 1; }},
      {"velocity", [](Body &b) { b.vel.z = 1; }},
      {"rotation period", [](Body &b) { b.rotation_period = 3600; }},
      {"rotation offset", [](Body &b) { b.rotation_offset = 0.5; }},
      {"orbit rate", [](Body &b) { b.orbit_rate += 1e-9; }},
      {"orbit epoch", [](Body &b) { b.orbit_epoch = 5; }},
      {"orbit axis",
       [](Body &b) {
         b.orbit_axis = {1, 0, 0};
       }},
      {"orbit offset", [](Body &b) { b.orbit_offset.y = 1; }},
      {"orbiting", [](Body &b) { b.orbiting = !b.orbiting; }},
      {"parent", [](Body &b) { b.parent = b.parent ? nullptr : &b; }},
      {"published source", [](Body &b) { b.source = Source::Mars; }},
      {"position's sign of zero", [](Body &b) { b.pos.y = -0.0; }},
  };
  // The parent edit makes the parentless star its own parent and clears the planet's. The
  // sign-of-zero edit leaves pos.y equal under ==, so only a bitwise comparison can notice it.
  for (Body *b : {star, planet})
    for (const auto &c : edits) {
      // Restoring the whole saved body undoes an edit exactly, where subtracting 1e-9 again could
      // leave a rounding difference. Finding the kept bodies afterwards also shows that a refused
      // lookup does not discard them.
      const Body before = *b;
      c.edit(*b);
      EXPECT_EQ(kept.at(e, 10), nullptr) << b->name << ": " << c.what;
      *b = before;
      EXPECT_NE(kept.at(e, 10), nullptr) << b->name << ": " << c.what;
    }
  add("Moon", 7e22, {1.5e11 + 3.8e8, 0, 0}, {0, 0, 3e4}, planet);
  EXPECT_EQ(kept.at(e, 10), nullptr) << "a body added";
  bodies.pop_back();
  EXPECT_NE(kept.at(e, 10), nullptr);
  // Only the owning pointers trade places. No body's values change, so order alone must be enough
  // to make the kept result stale.
  std::swap(bodies[0], bodies[1]);
  EXPECT_EQ(kept.at(e, 10), nullptr) << "the bodies in another order";
}
