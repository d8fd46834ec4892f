// The sample return capsule, loaded from velkor_src and flown through the host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "sample_return/indices.h"
#include "tests/sample_return/velkor_test.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

namespace {

using velkor_test::kVertexTolerance;
using vk::host::Vessel;
using vk::test::expect_near;

constexpr const char *kCapsuleClass = "Velkor/Velkor-SRC";
using vk::sample_return::capsule::kCapsuleMesh;
using vk::sample_return::capsule::kChuteAnim;
using vk::sample_return::capsule::kDrgAnim;
using vk::sample_return::capsule::kMainAnim;
using vk::sample_return::capsule::kReentryStream;
constexpr UINT kSecondChute = vk::sample_return::capsule::kSecondChuteGroup;
constexpr UINT kFirstChute = vk::sample_return::capsule::kFirstChuteGroup;

// Tests place a capsule at a chosen altitude and let frames pass. What the module does then
// follows from the altitude it finds and from the states read from the scenario.
class VelkorCapsule : public vk::test::WorldTest {
 protected:
  // With no lines the capsule starts packed: DRG 0, MAIN 1 and CHUTE 0.
  const Vessel &add_capsule(const std::vector<std::string> &lines = {},
                            const std::string &name = "Velkor-SRC") {
    return world().add_vessel(name, kCapsuleClass, lines);
  }

  // Puts the capsule at rest at an altitude above the Earth's equator.
  void place_at(const Vessel &v, double altitude) {
    // Tests may call this again on a capsule that has already flown, to move it to another
    // altitude. Its animation states are kept, which is how the descent test skips the long falls
    // in between.
    vk::host::Body &earth = *world().find_body("Earth");
    world().place_flying(v, earth, {earth.radius + altitude, 0, 0}, {0, 0, 0});
  }

  // The capsule's own scenario lines, without the host's.
  std::vector<std::string> own_lines(const Vessel &v) {
    // The saved order is DRG, MAIN, CHUTE, and the expected lists below are written in it.
    return velkor_test::own_lines(world(), v, {"DRG", "MAIN", "CHUTE"});
  }

  // A vertex of the capsule's mesh as the file holds it, and as it is shown now.
  VECTOR3 vertex_of(const Vessel &v, UINT group, std::size_t vertex) {
    // The at() calls throw on a wrong group or vertex number, so a changed mesh shows up as a
    // failure and not as a stray read.
    return v.meshes.at(0).groups.at(group).vertices.at(vertex);
  }
  VECTOR3 shown(const Vessel &v, UINT group, std::size_t vertex) {
    return vk::test::shown(v, kCapsuleMesh, group, vertex);
  }
  // Every vertex of a group shown at factor times its mesh-file position (about the origin).
  void expect_group_scaled(const Vessel &v, UINT group, double factor, const std::string &what) {
    using vk::host::operator*;
    const auto &vertices = v.meshes.at(0).groups.at(group).vertices;
    // An empty group would pass the loop without a single check. The assertion leaves just this
    // helper; the calling test goes on, marked as failed.
    ASSERT_FALSE(vertices.empty());
    for (std::size_t k = 0; k < vertices.size(); ++k)
      expect_near(shown(v, group, k), vertices[k] * factor, kVertexTolerance, what);
  }

  // The step is finer than in the bus tests because the parachutes open in 0.25 s, which is five
  // steps of 0.05 s.
  void run(double seconds, double dt = 0.05) { velkor_test::run(world(), seconds, dt); }
};

TEST_F(VelkorCapsule, ClassSetupHandsOverTheCapsuleMakeUp) {
  const Vessel &v = add_capsule();
  const auto &s = v.setup;
  // The capsule's empty mass is set with the class, with no frame needed. 45.7 kg is what the bus
  // loses on release, 300 - 254.3.
  EXPECT_EQ(s.empty_mass, 45.7);
  EXPECT_EQ((std::vector<double>(s.cw, s.cw + 4)), (std::vector<double>{0.6, 0.6, 0.6, 0.6}));
  EXPECT_EQ(s.size, 1.5);
  EXPECT_EQ(s.cog_elev, 0.1);
  expect_near(s.cross_sections, {0.25, 0.25, 0.38}, kVertexTolerance, "cross sections");
  expect_near(s.pmi, {0.08, 0.08, 0.2}, kVertexTolerance, "inertia");
  ASSERT_EQ(s.touchdown.size(), 3u);
  expect_near(s.touchdown[0], {0, 0.7, 1}, kVertexTolerance, "touchdown 0");
  expect_near(s.touchdown[1], {-1, -1.5, -1}, kVertexTolerance, "touchdown 1");
  expect_near(s.touchdown[2], {1, -1.5, -1}, kVertexTolerance, "touchdown 2");
  expect_near(s.rot_drag, {1, 1, 1}, kVertexTolerance, "rotational drag");
  expect_near(s.camera_offset, {0, 1, -2.5}, kVertexTolerance, "camera");
  ASSERT_NE(s.lift, nullptr);
  EXPECT_EQ(s.lift(-2.0), 0.0);
  // The capsule has no propulsion, so it can neither steer nor brake with thrusters.
  EXPECT_TRUE(v.propellants.empty());
  EXPECT_TRUE(v.thrusters.empty());

  ASSERT_EQ(v.meshes.size(), 1u);
  EXPECT_EQ(v.meshes[kCapsuleMesh].name, "VELKOR/VK_SRC_CHUTES");
  EXPECT_TRUE(v.meshes[kCapsuleMesh].found);
  EXPECT_EQ(v.meshes[kCapsuleMesh].visibility, 3);

  ASSERT_EQ(v.streams.size(), 1u);
  const vk::host::Stream &st = v.streams[kReentryStream];
  EXPECT_EQ(st.kind, vk::host::Stream::Reentry);
  ASSERT_NE(st.spec, nullptr);
  vk::test::expect_stream_spec(*st.spec, {.flags = 0,
                                          .srcsize = 1.8,
                                          .srcrate = 40,
                                          .v0 = 0,
                                          .srcspread = 0.001,
                                          .lifetime = 0.5,
                                          .growthrate = 4,
                                          .atmslowdown = 0.2,
                                          .ltype = PARTICLESTREAMSPEC::EMISSIVE,
                                          .levelmap = PARTICLESTREAMSPEC::LVL_PSQRT,
                                          .lmin = 0,
                                          .lmax = 1,
                                          .atmsmap = PARTICLESTREAMSPEC::ATM_PLOG,
                                          .amin = 7e7,
                                          .amax = 1e8,
                                          .tex = nullptr});

  // MAIN starts at 1 and opens towards 0, while DRG and CHUTE start at 0 and move towards 1. All
  // three initial states together mean packed.
  ASSERT_EQ(v.animations.size(), 3u);
  EXPECT_EQ(v.animations[kDrgAnim].initial_state, 0.0);
  EXPECT_EQ(v.animations[kMainAnim].initial_state, 1.0);
  EXPECT_EQ(v.animations[kChuteAnim].initial_state, 0.0);
  EXPECT_EQ(v.animations[kDrgAnim].components.size(), 4u);
  EXPECT_EQ(v.animations[kMainAnim].components.size(), 2u);
  EXPECT_EQ(v.animations[kChuteAnim].components.size(), 2u);

  // A second capsule registers the same module-wide records.
  const Vessel &other = add_capsule({}, "Velkor-SRC-2");
  // The sizes are compared first because the loop indexes both lists with one counter. Here that
  // is 4 + 2 + 2 = 8 components.
  ASSERT_EQ(other.components.size(), v.components.size());
  for (std::size_t i = 0; i < v.components.size(); ++i)
    EXPECT_EQ(other.components[i].record, v.components[i].record) << "component " << i;
}

TEST_F(VelkorCapsule, MomentScalesOnlyUnderTheRealisticFlightModel) {
  struct Case {
    int flight_model;
    std::size_t calls;  // each of pitch and bank
    double scale;
  };
  // Under flight model 0 the scales are not set at all, so the host's own value must remain.
  // Models 1 and 2 set each of them once, to 0.001.
  const Case cases[] = {{0, 0, 0.0}, {1, 1, 0.001}, {2, 1, 0.001}};
  for (const Case &c : cases) {
    // The flight model has to be chosen before the world is built, since the capsule's scales are
    // checked straight after creation with no step.
    vk::host::WorldOptions options = vk::test::test_options();
    options.flight_model = c.flight_model;
    fresh_world(options);
    // Read from a default set-up instead of being written as a number, so the test still holds if
    // the host's default changes.
    const double host_default = vk::host::Setup{}.pitch_moment_scale;
    const Vessel &v = add_capsule();
    EXPECT_EQ(v.journal.count("SetPitchMomentScale"), c.calls) << c.flight_model;
    EXPECT_EQ(v.journal.count("SetBankMomentScale"), c.calls) << c.flight_model;
    const double expected = c.calls ? c.scale : host_default;
    EXPECT_EQ(v.setup.pitch_moment_scale, expected) << c.flight_model;
    EXPECT_EQ(v.setup.bank_moment_scale, expected) << c.flight_model;
  }
}

// One frame of 0.05 s at each altitude: which band's values are set and which parachute
// starts to move. Bounds are strict.
TEST_F(VelkorCapsule, DescentBandsByAltitude) {
  enum Band { Cruise, First, Second };
  struct Case {
    double altitude;  // m
    Band band;
    std::vector<std::string> lines;
  };
  // One frame of 0.05 s moves DRG and MAIN by 0.2, a full stroke in 0.25 s. MAIN goes down from 1
  // to 0.8 in state 2, and DRG goes up from 0 to 0.2 in state 3.
  const std::vector<std::string> packed = {"DRG 0 0.0000", "MAIN 1 1.0000", "CHUTE 0 0.0000"};
  const std::vector<std::string> first = {"DRG 0 0.0000", "MAIN 2 0.8000", "CHUTE 0 0.0000"};
  const std::vector<std::string> second = {"DRG 3 0.2000", "MAIN 1 1.0000", "CHUTE 0 0.0000"};
  // The first band lies between 3000 and 20000 m and the second below 3000 m, both without their
  // limits. Laying the canopy down starts below 1 m: at exactly 1.0 m CHUTE stays 0, and at 0.5 m
  // one frame moves it by 0.05, a rate of 1 per second.
  const Case cases[] = {
      {20000.5, Cruise, packed},
      {20000.0, Cruise, packed},
      {19999.5, First, first},
      {3000.5, First, first},
      {3000.0, Cruise, packed},  // neither band at exactly 3000 m
      {2999.5, Second, second},
      {1.0, Second, second},
      {0.5, Second, {"DRG 3 0.2000", "MAIN 1 1.0000", "CHUTE 3 0.0500"}},
  };
  int n = 0;
  for (const Case &c : cases) {
    // A new capsule for each altitude, since a parachute that had begun to open would carry its
    // state into the next case.
    const Vessel &v = add_capsule({}, "Velkor-SRC-" + std::to_string(n++));
    place_at(v, c.altitude);
    world().step(0.05);
    const std::string at = std::to_string(c.altitude) + " m";
    const auto &s = v.setup;
    switch (c.band) {
      case Cruise:
        expect_near(s.cross_sections, {0.25, 0.25, 0.38}, kVertexTolerance, at);
        expect_near(s.rot_drag, {1, 1, 1}, kVertexTolerance, at);
        // Outside both bands the clip radius is not set at all. The journal is counted because the
        // value alone would not show a call that set the default again.
        EXPECT_EQ(v.journal.count("SetClipRadius"), 0u) << at;
        break;
      case First:
        expect_near(s.cross_sections, {4, 4, 5}, kVertexTolerance, at);
        expect_near(s.rot_drag, {0.5, 0.5, 0.5}, kVertexTolerance, at);
        EXPECT_EQ(s.clip_radius, 6) << at;
        break;
      case Second:
        expect_near(s.cross_sections, {6, 6, 30}, kVertexTolerance, at);
        expect_near(s.rot_drag, {0.3, 0.3, 0.3}, kVertexTolerance, at);
        EXPECT_EQ(s.clip_radius, 10) << at;
        break;
    }
    // The drag coefficients and the inertia change in the second band alone. In the first band the
    // class's values still hold, and only the cross sections, rotational drag and clip radius
    // differ.
    const bool second_band = c.band == Second;
    EXPECT_EQ(s.cw[0], second_band ? 0.9 : 0.6) << at;
    EXPECT_EQ(s.cw[3], second_band ? 0.9 : 0.6) << at;
    expect_near(s.pmi, second_band ? VECTOR3{0.5, 0.5, 0.5} : VECTOR3{0.08, 0.08, 0.2},
                kVertexTolerance, at);
    EXPECT_EQ(own_lines(v), c.lines) << at;
  }
}

// One capsule goes through three altitudes, and each stage starts from the states the stage before
// left. MAIN therefore stays at 0 after the first stage, and DRG at 1 after the second.
TEST_F(VelkorCapsule, DescentOpensTheParachutesInTurnAndLaysTheSecondDown) {
  const Vessel &v = add_capsule();
  place_at(v, 10000);
  run(0.4);  // 0.25 s stroke, then the state settles
  EXPECT_EQ(own_lines(v),
            (std::vector<std::string>{"DRG 0 0.0000", "MAIN 0 0.0000", "CHUTE 0 0.0000"}));
  expect_group_scaled(v, kFirstChute, 100, "first parachute open");
  expect_group_scaled(v, kSecondChute, 1, "second parachute packed");

  // Moving the capsule below 3000 m starts DRG, which does two things at once: it opens the second
  // parachute and shrinks the first.
  place_at(v, 2000);
  run(0.4);
  EXPECT_EQ(own_lines(v),
            (std::vector<std::string>{"DRG 1 1.0000", "MAIN 0 0.0000", "CHUTE 0 0.0000"}));
  // The two scalings of the first parachute multiply. MAIN has made it 100 times larger and DRG
  // now makes it a hundredth of that, 100 x 0.01 = 1, so it is back at its mesh size.
  expect_group_scaled(v, kFirstChute, 1, "first parachute back to its packed size");
  expect_group_scaled(v, kSecondChute, 50, "second parachute open");

  place_at(v, 0.5);
  // CHUTE takes 1 s for its stroke. The remaining 0.2 s lets state 3 settle to 1.
  run(1.2);
  EXPECT_EQ(own_lines(v),
            (std::vector<std::string>{"DRG 1 1.0000", "MAIN 0 0.0000", "CHUTE 1 1.0000"}));
  // The open canopy (50 times the packed one) is flattened to 0.6 by 0.04 of its width
  // and height and tipped down by 0.87964594 rad about its riser point (0, 0, -0.2).
  const double a = 0.87964594;
  // Turns a point about the line through the riser point along x: z is shifted by 0.2 to put that
  // point at the origin, y and z are turned, and the shift is undone. x does not change.
  auto tipped = [&](VECTOR3 p) {
    const double y = p.y, z = p.z + 0.2;
    return VECTOR3{p.x, y * std::cos(a) + z * std::sin(a), z * std::cos(a) - y * std::sin(a) - 0.2};
  };
  // The flattening comes before the tipping, because the factors apply to the canopy's own width
  // and height. In the other order they would squash the tilted shape along the capsule's axes.
  // The depth along z keeps the full factor of 50.
  auto laid_down = [&](VECTOR3 packed) {
    return tipped({packed.x * 50 * 0.6, packed.y * 50 * 0.04, packed.z * 50});
  };
  for (std::size_t k = 0; k < 3; ++k)
    expect_near(shown(v, kSecondChute, k), laid_down(vertex_of(v, kSecondChute, k)),
                kVertexTolerance, "second parachute laid down, vertex " + std::to_string(k));
  // The crown, packed at (0, 0, -0.032), opens to 1.6 m behind the capsule.
  expect_near(vk::test::shown(v, kCapsuleMesh, kSecondChute, VECTOR3{0, 0, -0.032}),
              {0, -1.4 * std::sin(a), -0.2 - 1.4 * std::cos(a)}, kVertexTolerance,
              "canopy crown below the riser point");
}

TEST_F(VelkorCapsule, StartingBelow3000MNeverOpensTheFirstParachute) {
  const Vessel &v = add_capsule();
  place_at(v, 2500);
  // The journal is cleared so that the calls checked below come from the flight alone. add_capsule
  // gives a const reference, hence the writable access.
  vk::test::writable(v).journal.clear();  // loading set every animation once
  run(0.4);
  EXPECT_EQ(own_lines(v),
            (std::vector<std::string>{"DRG 1 1.0000", "MAIN 1 1.0000", "CHUTE 0 0.0000"}));
  EXPECT_EQ(v.animations[kMainAnim].state, 1.0);
  // Without this, a flight that recorded no calls would pass the loop below unchecked.
  EXPECT_GT(v.journal.count("SetAnimation"), 0u);
  for (const auto *call : v.journal.calls("SetAnimation"))
    EXPECT_NE(call->i(0), std::int64_t{kMainAnim}) << "MAIN is never moved";
  // DRG shrinks the first parachute to a hundredth whether or not it was opened. MAIN never
  // enlarged it here, so the result is 1 x 0.01, against 100 x 0.01 = 1 in the full descent.
  expect_group_scaled(v, kFirstChute, 0.01, "first parachute shrunk to a hundredth");
  expect_group_scaled(v, kSecondChute, 50, "second parachute open");
}

TEST_F(VelkorCapsule, StoredAfterTouchdownDoesNotAnimateAgain) {
  // The states a capsule has after a full descent, all at rest: DRG and CHUTE at 1, MAIN at 0.
  const Vessel &v = add_capsule({"DRG 1 1.0000", "MAIN 0 0.0000", "CHUTE 1 1.0000"});
  EXPECT_EQ(v.journal.count("SetAnimation"), 3u) << "loading sets each animation once";
  world().place_landed(v, *world().find_body("Earth"), 0.2, 0.1, 0);
  // Taken before time runs, as the reference for the check after 2 s.
  const VECTOR3 apex = shown(v, kSecondChute, 2);
  run(2.0);
  // Still the three calls from loading, so 40 frames on the ground moved nothing.
  EXPECT_EQ(v.journal.count("SetAnimation"), 3u);
  expect_near(shown(v, kSecondChute, 2), apex, kVertexTolerance, "canopy stays where it lies");
  EXPECT_EQ(own_lines(v),
            (std::vector<std::string>{"DRG 1 1.0000", "MAIN 0 0.0000", "CHUTE 1 1.0000"}));
}

TEST_F(VelkorCapsule, SavesItsLinesAfterTheHostsAndReadsThemBack) {
  const Vessel &fresh = add_capsule({}, "Velkor-SRC-A");
  const std::vector<std::string> lines = world().save_vessel_lines(fresh);
  ASSERT_GE(lines.size(), 3u);
  // The module's three lines are the last ones, after the host's, so they are taken from the end
  // and the number of host lines does not matter.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"DRG 0 0.0000", "MAIN 1 1.0000", "CHUTE 0 0.0000"}));

  const Vessel &loaded =
      add_capsule({"drg 3 0.5", "Main 2 0.25", "CHUTE 5 0.9", "CHUTE x"}, "Velkor-SRC-B");
  EXPECT_EQ(loaded.animations[kDrgAnim].state, 0.5);
  EXPECT_EQ(loaded.animations[kMainAnim].state, 0.25);
  EXPECT_EQ(loaded.animations[kChuteAnim].state, 0.9);
  EXPECT_EQ(own_lines(loaded),
            (std::vector<std::string>{"DRG 3 0.5000", "MAIN 2 0.2500", "CHUTE 5 0.9000"}));

  const std::vector<std::string> saved = world().save_vessel_lines(loaded);
  const Vessel &again = add_capsule(saved, "Velkor-SRC-C");
  // The lines hold the host's entries as well as the module's, and loading them into a new capsule
  // must give the same text again.
  EXPECT_EQ(world().save_vessel_lines(again), saved);
}

}  // namespace
