// The flyby bus, loaded from its module library and flown in the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "host/physics/geometry.h"
#include "host/world/world.h"
#include "impactor/indices.h"
#include "tests/support/checks.h"
#include "tests/support/test_world.h"

namespace vk::test {
namespace {

using host::Body;
using host::KeyMods;
using host::Vessel;

constexpr double deg = kRadPerDeg;
// The tests use the Earth's direction alone, so the exact distance does not enter their expected
// values.
constexpr double earth_distance = 2e7;  // m from the Earth's centre
using impactor::bus::kBusMesh;
using impactor::bus::kImpactorMesh;
constexpr UINT anim_azimuth = impactor::bus::kHgaAzimuthAnim;
constexpr UINT anim_elevation = impactor::bus::kHgaElevationAnim;
constexpr UINT anim_panel = impactor::bus::kPanelAnim;

// The Earth's direction in the bus frame for an antenna azimuth (turns, 0 along +y, a quarter
// turn along +x) and an angle off the bus's +z axis.
VECTOR3 earth_at(double azimuth, double off_axis) {
  // The result has length 1 for any arguments. At 90 degrees off the axis, azimuth 0 gives (0, 1,
  // 0) and azimuth 0.25 gives (1, 0, 0).
  const double phi = kTwoPi * azimuth;
  return {std::sin(off_axis) * std::sin(phi), std::sin(off_axis) * std::cos(phi),
          std::cos(off_axis)};
}

// Adds buses from the module's class and reads back what the host holds for them: the HUD rows and
// the mesh points after the animations have moved them. Tests state their starting point as
// scenario lines and check the outcome in animation states, saved lines or moved vertices.
class FlybyBus : public WorldTest {
 protected:
  // Without lines the bus stays in the state its module gives a new vessel. The name matters where
  // a test has several buses or compares a copy with its original.
  const Vessel &add_bus(const std::vector<std::string> &lines = {},
                        const std::string &name = "HK-Bus") {
    return world().add_vessel(name, "Hoskar/HK_Bus", lines);
  }

  std::vector<std::string> hud_texts(const Vessel &bus) {
    std::vector<std::string> texts;
    for (const host::HudText &row : world().draw_hud(bus, 1280, 1024)) texts.push_back(row.text);
    return texts;
  }

  // Moved mesh-0 vertex k of a group.
  static VECTOR3 vertex(const Vessel &bus, UINT group, std::size_t k) {
    return shown(bus, kBusMesh, group, k);
  }
  // Moved mesh-0 vertex that the file places at `at`.
  static VECTOR3 vertex(const Vessel &bus, UINT group, VECTOR3 at) {
    return shown(bus, kBusMesh, group, at);
  }
  // Points of the stored mesh: the panel hinge, each wing's tip drooping 36 degrees below
  // it, the dish's elevation pivot and feed tip, and the azimuth turntable's rim.
  static constexpr VECTOR3 hinge{0.007, -0.92, 0};
  // The side is +1 or -1. For +1 the tip is at (0.007 + 0.971, -0.92 - 0.705, 0), about (0.978,
  // -1.625, 0), which is the stored place by which vertex() finds the point.
  static VECTOR3 wing_tip(double side) {
    return {0.007 + side * 1.2 * std::cos(36 * deg), -0.92 - 1.2 * std::sin(36 * deg), 0};
  }
  static constexpr VECTOR3 pivot_point{0, 0, 0.88}, feed_tip{0, 0, 1.4}, mount_rim{0.15, 0, 0.6};
};

// The test world holds every vessel where it is put, so the Earth's direction, and with it
// the antenna's targets, stay put while the antenna turns.
class TrackingBus : public FlybyBus {
 protected:
  // Puts the bus, unrotated and at rest, where the Earth lies along dir in its frame.
  void face_earth(const Vessel &bus, VECTOR3 dir) {
    using host::operator*;
    // The minus sign turns the view round: place_flying takes the bus's position from the Earth,
    // while dir runs from the bus to the Earth. For dir (0, 0, 1) the bus is put at z = -2e7. With
    // no rotation given, directions in the bus frame and the global frame are the same.
    world().place_flying(bus, *world().find_body("Earth"), host::unit(dir) * -earth_distance,
                         {0, 0, 0});
  }
};

TEST_F(FlybyBus, FreshBusCarriesTheImpactorWithAntennaStowedAndPanelAtOne) {
  const Vessel &bus = add_bus();
  EXPECT_FALSE(bus.setup.empty_mass_set);  // the first pre-step sets it

  ASSERT_EQ(bus.meshes.size(), 2u);
  EXPECT_EQ(bus.meshes[kBusMesh].name, "Hoskar/HK_Bus");
  EXPECT_EQ(bus.meshes[kImpactorMesh].name, "Hoskar/HK_Impactor");
  // The same offset at which the impactor is released later, so it appears where its mesh was
  // carried.
  expect_near(bus.meshes[kImpactorMesh].offset, {0, 0, -1.36}, 0);
  for (const host::Mesh &mesh : bus.meshes) {
    EXPECT_TRUE(mesh.found) << mesh.name;
    EXPECT_EQ(mesh.visibility, 3) << mesh.name;
    EXPECT_FALSE(mesh.deleted) << mesh.name;
  }

  ASSERT_EQ(bus.animations.size(), 3u);
  EXPECT_EQ(bus.animations[anim_azimuth].state, 0.0);
  EXPECT_EQ(bus.animations[anim_elevation].state, 0.0);
  EXPECT_EQ(bus.animations[anim_panel].state, 1.0);
  // The initial state is the one in which the mesh is stored, so it has to be 1 here: with another
  // value the panel at state 1 would be drawn turned away from the stored mesh.
  EXPECT_EQ(bus.animations[anim_panel].initial_state, 1.0);
  // At state 1 the panel is the mesh as stored.
  expect_near(vertex(bus, 10, 2), bus.meshes[kBusMesh].groups[10].vertices[2], 1e-12);

  ASSERT_EQ(bus.propellants.size(), 1u);
  EXPECT_EQ(bus.propellants[0].max_mass, 86.0);
  EXPECT_EQ(bus.propellants[0].mass, 86.0);

  // One frame is needed before the mass is right, as the module sets the empty mass in its
  // pre-step: 887 kg and the full tank of 86 kg make 973 kg.
  world().step(0.1);
  EXPECT_EQ(bus.setup.empty_mass, 887.0);
  EXPECT_DOUBLE_EQ(bus.mass(), 973.0);
}

TEST_F(FlybyBus, BodyValuesAreTheBusOwn) {
  // The reference stays good after the call because the world owns the vessel, not the expression.
  // Tolerances of 0 below ask for the exact constants.
  const host::Setup &setup = add_bus().setup;
  EXPECT_EQ(std::vector<double>(setup.cw, setup.cw + 4), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(setup.wing_aspect, 0.7);
  EXPECT_EQ(setup.wing_effectiveness, 2.5);
  expect_near(setup.rot_drag, {0.5, 0.5, 0.5}, 0);
  EXPECT_EQ(setup.trim_scale, 0.05);
  expect_near(setup.pmi, {0.75, 0.7, 0.35}, 0);
  expect_near(setup.cross_sections, {6, 6, 4}, 0);
  EXPECT_EQ(setup.size, 2.0);
  expect_near(setup.camera_offset, {0, 2, -4}, 0);
  ASSERT_NE(setup.lift, nullptr);
  // A non-zero angle is used because many lift curves pass through 0 at angle 0; a zero at 0.3
  // says more.
  EXPECT_EQ(setup.lift(0.3), 0.0);
  ASSERT_EQ(setup.touchdown.size(), 3u);
  expect_near(setup.touchdown[0], {0, 1, -2}, 0);
  expect_near(setup.touchdown[1], {1, -1, -2}, 0);
  expect_near(setup.touchdown[2], {-1, -1, -2}, 0);
  ASSERT_EQ(setup.docks.size(), 1u);
  expect_near(setup.docks[0].pos, {0, 0, 0}, 0);
  expect_near(setup.docks[0].dir, {0, 1, 0}, 0);
  expect_near(setup.docks[0].rot, {0, 0, 1}, 0);
}

TEST_F(FlybyBus, AttitudeThrustersAreTenTwentyAndFortyNewtonsOnTheTank) {
  const Vessel &bus = add_bus();
  ASSERT_EQ(bus.thrusters.size(), 34u);
  EXPECT_EQ(bus.groups.size(), 12u);
  for (const host::Thruster &th : bus.thrusters) {
    EXPECT_EQ(th.spec->propellant, 0);
    EXPECT_EQ(th.spec->isp, 2500.0);
  }
  // Samples at both ends of the runs of equal size, which pins the order in which the thrusters
  // are created as well as their thrust: 0 and 7 have 10 N, 8 and 11 have 20 N, 12 and 13 have 40
  // N.
  const struct {
    int index;
    double thrust;
  } sizes[] = {{0, 10}, {7, 10}, {8, 20}, {11, 20}, {12, 40}, {13, 40}, {29, 10}, {33, 20}};
  for (const auto &s : sizes)
    EXPECT_EQ(bus.thrusters[s.index].spec->max_thrust, s.thrust) << s.index;
}

// Components of both buses point at the same transform records, while the animation states are
// kept per vessel. The second bus is loaded with other positions to show that sharing the records
// does not couple the movements.
TEST_F(FlybyBus, SecondBusSharesTheTransformRecordsAndMovesOnItsOwn) {
  const Vessel &first = add_bus({}, "Bus-1");
  const Vessel &second = add_bus({"ANT 1 0.5 0.25", "SOLP 0 0.0"}, "Bus-2");

  ASSERT_EQ(first.components.size(), 4u);
  ASSERT_EQ(second.components.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // Checked for null first, because two null pointers would pass as equal in the next line.
    EXPECT_NE(first.components[i].record, nullptr);
    EXPECT_EQ(first.components[i].record, second.components[i].record) << i;
  }
  EXPECT_EQ(first.animations[anim_elevation].state, 0.0);
  EXPECT_EQ(first.animations[anim_azimuth].state, 0.0);
  EXPECT_EQ(first.animations[anim_panel].state, 1.0);
  EXPECT_EQ(second.animations[anim_elevation].state, 0.5);
  EXPECT_EQ(second.animations[anim_azimuth].state, 0.25);
  EXPECT_EQ(second.animations[anim_panel].state, 0.0);

  // The records outlive the vessel that first built them.
  const MGROUP_TRANSFORM *azimuth_record = second.components[0].record;
  world().remove_vessel(first);
  world().remove_vessel(second);
  const Vessel &third = add_bus({}, "Bus-3");
  EXPECT_EQ(third.components[0].record, azimuth_record);
}

TEST_F(FlybyBus, SavesConfigurationAntennaAndPanelAfterTheHostLines) {
  // An ANT line holds the antenna's state, then elevation, then azimuth; a SOLP line holds the
  // panel's state and position. The values have four decimals at most, as many as are written, so
  // nothing is lost to rounding when they are saved.
  const Vessel &bus = add_bus({"CONFIGURATION 0", "ANT 1 0.2500 0.7500", "SOLP 2 0.4000"});
  // Loading sets the animations at once.
  EXPECT_EQ(bus.animations[anim_elevation].state, 0.25);
  EXPECT_EQ(bus.animations[anim_azimuth].state, 0.75);
  EXPECT_EQ(bus.animations[anim_panel].state, 0.4);

  const std::vector<std::string> lines = world().save_vessel_lines(bus);
  ASSERT_GE(lines.size(), 4u);  // the host's own lines come first
  // The module writes its three lines after those of the host, so they are taken from the end,
  // however many the host writes.
  const std::vector<std::string> own(lines.end() - 3, lines.end());
  EXPECT_EQ(own,
            (std::vector<std::string>{"CONFIGURATION 0", "ANT 1 0.2500 0.7500", "SOLP 2 0.4000"}));

  // A fresh bus loaded from those lines saves them again byte for byte.
  const Vessel &copy = add_bus(lines, "HK-Bus-2");
  EXPECT_EQ(world().save_vessel_lines(copy), lines);
}

TEST_F(FlybyBus, ScenarioKeysMatchInAnyCaseAndShortLinesKeepTheRest) {
  // What a line leaves out keeps the fresh bus's value: azimuth 0, panel position 1, configuration
  // 0.
  const Vessel &bus = add_bus({"ant 1 0.3", "Solp 3", "configuration"});
  EXPECT_EQ(saved(bus, "ANT"), "1 0.3000 0.0000");
  EXPECT_EQ(saved(bus, "SOLP"), "3 1.0000");
  EXPECT_EQ(saved(bus, "CONFIGURATION"), "0");
}

// The tests on configuration differ: mass at least 1, mesh removal above 0, J and its hint 0.
TEST_F(FlybyBus, ConfigurationDecidesMassMeshHintAndJettison) {
  // The value -1 tells the three tests apart: it is below 1, so the mass stays 887; it is not
  // above 0, so the mesh stays; it is not 0, so J is not offered.
  const struct {
    int configuration;
    double empty_mass;
    bool mesh_deleted;
    bool jettison_offered;
  } cases[] = {
      {0, 887, false, true}, {1, 515, true, false}, {2, 515, true, false}, {-1, 887, false, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.configuration);
    fresh_world();
    const Vessel &bus = add_bus({"CONFIGURATION " + std::to_string(c.configuration)});
    // Mass and mesh follow the configuration during a frame and not at loading, so a step has to
    // come before the checks.
    world().step(0.1);
    EXPECT_EQ(bus.setup.empty_mass, c.empty_mass);
    EXPECT_EQ(bus.meshes[kImpactorMesh].deleted, c.mesh_deleted);
    const std::vector<std::string> hud = hud_texts(bus);
    EXPECT_EQ(std::count(hud.begin(), hud.end(), "J = Jettison Impactor"), c.jettison_offered);

    // J is reported as consumed in all four cases; whether an impactor appears is what tells them
    // apart.
    EXPECT_EQ(world().press_key(bus, OAPI_KEY_J), 1);
    EXPECT_EQ(world().find_vessel("HK-Impactor") != nullptr, c.jettison_offered);
  }
}

TEST_F(FlybyBus, JettisonReleasesAFullImpactorBesideTheBus) {
  Body &earth = *world().find_body("Earth");
  // The bus has another name than usual, which shows that the released craft is called HK-Impactor
  // whatever the bus is called. The quarter tank shows later that the fuel level is not handed on.
  const Vessel &bus = add_bus({"PRPLEVEL 0:0.250000"}, "Hoskar-1");
  // The bus is turned and spinning on purpose: without rotation, an offset wrongly applied in
  // global axes would give the same result as one in the bus's axes.
  world().place_flying(bus, earth, {7.0e6, 1.0e5, -2.0e5}, {100, 7000, 50}, {0.3, -0.2, 0.5},
                       {0.01, 0.02, -0.03});
  world().step(0.1);
  ASSERT_NEAR(bus.propellants[0].mass, 21.5, 1e-9);  // a quarter full

  EXPECT_EQ(world().press_key(bus, OAPI_KEY_J), 1);
  const Vessel *impactor = world().find_vessel("HK-Impactor");
  ASSERT_NE(impactor, nullptr);
  ASSERT_NE(impactor->module, nullptr);
  EXPECT_EQ(impactor->module->name, "HK_Impactor");

  using host::operator+;
  using host::operator*;
  // Compared before the next step, while the bus is still in the state from which the impactor was
  // released.
  const host::Mat3 &turn = bus.state().orientation;
  EXPECT_EQ(impactor->state().ref, &earth);
  EXPECT_FALSE(impactor->state().landed);
  expect_near(impactor->state().rpos, bus.state().rpos + turn * VECTOR3{0, 0, -1.36}, 1e-6);
  // The push is 0.3 m/s along the bus's -z axis, away from the side it was carried on. The
  // tolerance is tight enough to show that the bus's spin adds no speed at the offset point.
  expect_near(impactor->state().rvel, bus.state().rvel + turn * VECTOR3{0, 0, -0.3}, 1e-9);
  expect_near(impactor->state().vrot, bus.state().vrot, 1e-12);
  for (int c = 0; c < 3; ++c)
    expect_near(impactor->state().orientation.column(c), turn.column(c), 1e-12);
  EXPECT_EQ(impactor->propellants[impactor::craft::kTank].mass,
            8.0);  // full, not the bus's quarter
  EXPECT_DOUBLE_EQ(impactor->mass(), 373.0);

  // The bus counts it gone from the next frame on, and drops the carried mesh every frame.
  EXPECT_EQ(bus.setup.empty_mass, 887.0);
  // Clears the calls recorded so far, so the count below covers the three frames after the release
  // and nothing before: one step here and two in the loop give three DelMesh calls.
  vk::test::writable(bus).journal.clear();
  world().step(0.1);
  EXPECT_EQ(bus.setup.empty_mass, 515.0);
  EXPECT_TRUE(bus.meshes[kImpactorMesh].deleted);
  EXPECT_FALSE(bus.meshes[kBusMesh].deleted);
  for (int i = 0; i < 2; ++i) world().step(0.1);
  EXPECT_EQ(bus.journal.count("DelMesh"), 3u);
  EXPECT_EQ(saved(bus, "CONFIGURATION"), "1");
}

TEST_F(FlybyBus, SecondJettisonIsConsumedAndShiftedJIsNot) {
  const Vessel &bus = add_bus();
  EXPECT_EQ(world().press_key(bus, OAPI_KEY_J, {.shift = true}), 0);
  EXPECT_EQ(world().press_key(bus, OAPI_KEY_J, {.right_shift = true}), 0);
  EXPECT_EQ(world().find_vessel("HK-Impactor"), nullptr);
  EXPECT_EQ(saved(bus, "CONFIGURATION"), "0");

  EXPECT_EQ(world().press_key(bus, OAPI_KEY_J), 1);
  EXPECT_EQ(world().vessels().size(), 2u);
  // Pressed again before a frame has run, so the configuration must already have changed at the
  // first press. Otherwise a second impactor would be made here.
  EXPECT_EQ(world().press_key(bus, OAPI_KEY_J), 1);
  world().step(0.1);
  EXPECT_EQ(world().vessels().size(), 2u);
}

TEST_F(FlybyBus, KeysAreConsumedEvenWhenTheyChangeNothing) {
  // Each row gives the starting lines, the key event with its modifiers, the expected return value
  // and one saved line afterwards. No frame runs in between, so the line shows the key's own
  // effect: G sets the panel's state to 2 while its position is still 1.0000.
  const struct {
    const char *what;
    std::vector<std::string> lines;
    DWORD key;
    bool down;
    KeyMods mods;
    int consumed;
    const char *line_key;
    const char *line_after;
  } cases[] = {
      {"K deploys the antenna", {}, OAPI_KEY_K, true, {}, 1, "ANT", "1 0.0000 0.0000"},
      {"K once deployed", {"ANT 1 0.2 0.3"}, OAPI_KEY_K, true, {}, 1, "ANT", "1 0.2000 0.3000"},
      {"G starts the panel", {}, OAPI_KEY_G, true, {}, 1, "SOLP", "2 1.0000"},
      {"G in state 0", {"SOLP 0 0.0"}, OAPI_KEY_G, true, {}, 1, "SOLP", "0 0.0000"},
      {"G in state 2", {"SOLP 2 0.5"}, OAPI_KEY_G, true, {}, 1, "SOLP", "2 0.5000"},
      {"G in state 3", {"SOLP 3 0.5"}, OAPI_KEY_G, true, {}, 1, "SOLP", "3 0.5000"},
      {"Shift+G", {}, OAPI_KEY_G, true, {.shift = true}, 0, "SOLP", "1 1.0000"},
      {"right Shift+K", {}, OAPI_KEY_K, true, {.right_shift = true}, 0, "ANT", "0 0.0000 0.0000"},
      {"Control does not stop K",
       {},
       OAPI_KEY_K,
       true,
       {.control = true},
       1,
       "ANT",
       "1 0.0000 0.0000"},
      {"G released", {}, OAPI_KEY_G, false, {}, 0, "SOLP", "1 1.0000"},
      {"V is no bus key", {}, OAPI_KEY_V, true, {}, 0, "SOLP", "1 1.0000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    const Vessel &bus = add_bus(c.lines);
    EXPECT_EQ(world().key_event(bus, c.key, c.down, c.mods), c.consumed);
    EXPECT_EQ(saved(bus, c.line_key), c.line_after);
    EXPECT_EQ(world().find_vessel("HK-Impactor"), nullptr);
  }
}

TEST_F(FlybyBus, PanelSwingsLevelInTenSecondsAndComesToRestAtZero) {
  const Vessel &bus = add_bus();
  world().press_key(bus, OAPI_KEY_G);
  for (int i = 0; i < 4; ++i) world().step(2.5);  // 0.25 per frame
  EXPECT_EQ(bus.animations[anim_panel].state, 0.0);
  // The frame that reaches 0 leaves the state at 2; the one after it finds the panel at its end
  // and sets 0. Both lines are checked because a save between the two frames holds the first.
  EXPECT_EQ(saved(bus, "SOLP"), "2 0.0000");
  world().step(2.5);
  EXPECT_EQ(saved(bus, "SOLP"), "0 0.0000");

  // Both wings turn 36 degrees about the hinge, in opposite senses, and end level.
  expect_near(vertex(bus, 10, wing_tip(+1)), {0.007 + 1.2, -0.92, 0}, 1e-6);
  expect_near(vertex(bus, 9, wing_tip(-1)), {0.007 - 1.2, -0.92, 0}, 1e-6);
  // The hinge lies on the axis of the turn and must not move; an axis set elsewhere would shift
  // the wing as well as turn it.
  expect_near(vertex(bus, 10, hinge), hinge, 1e-9);
}

TEST_F(FlybyBus, PanelLoadedReturningGoesBackToOneAndGActsAgain) {
  const Vessel &bus = add_bus({"SOLP 3 0.2"});
  for (double pos : {0.4, 0.6, 0.8, 1.0}) {
    world().step(2.0);  // 0.2 per frame
    EXPECT_NEAR(bus.animations[anim_panel].state, pos, 1e-12);
  }
  // As on the way out, arrival and rest are two frames: state 3 is kept at position 1 and becomes
  // 1 in the next frame. G has no effect in state 3, so it is pressed after that.
  EXPECT_EQ(saved(bus, "SOLP"), "3 1.0000");
  world().step(2.0);
  EXPECT_EQ(saved(bus, "SOLP"), "1 1.0000");
  world().press_key(bus, OAPI_KEY_G);
  EXPECT_EQ(saved(bus, "SOLP"), "2 1.0000");
}

TEST_F(FlybyBus, StatusBlockShowsTheRemainingDvAndTheKeysStillOpen) {
  // The dV is the exhaust speed of 2500 m/s times the logarithm of full over empty mass: 2500 *
  // ln(973 / 887) = 231.35 with the impactor, 2500 * ln(601 / 515) = 386.07 without it.
  const struct {
    const char *what;
    std::vector<std::string> lines;
    std::vector<std::string> texts;
    std::vector<int> rows;  // hidden rows leave their lines empty
  } cases[] = {
      {"fresh bus",
       {},
       {"Remaining dV 231.35 m/s", "K = Deploy HGA", "G = Deploy Solar Panel",
        "J = Jettison Impactor"},
       {202, 223, 245, 266}},
      {"antenna deployed",
       {"ANT 1 0 0"},
       {"Remaining dV 231.35 m/s", "G = Deploy Solar Panel", "J = Jettison Impactor"},
       {202, 245, 266}},
      {"panel moving",
       {"SOLP 2 0.5"},
       {"Remaining dV 231.35 m/s", "K = Deploy HGA", "J = Jettison Impactor"},
       {202, 223, 266}},
      {"impactor released",
       {"CONFIGURATION 1"},
       {"Remaining dV 386.07 m/s", "K = Deploy HGA", "G = Deploy Solar Panel"},
       {202, 223, 245}},
      {"all done",
       {"ANT 1 0 0", "SOLP 0 0", "CONFIGURATION 1"},
       {"Remaining dV 386.07 m/s"},
       {202}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    const Vessel &bus = add_bus(c.lines);
    // The HUD figure depends on the empty mass, which is first set in a frame, so drawing comes
    // after a step.
    world().step(0.1);
    const std::vector<host::HudText> hud = world().draw_hud(bus, 1280, 1024);
    ASSERT_EQ(hud.size(), c.texts.size());
    for (std::size_t i = 0; i < hud.size(); ++i) {
      EXPECT_EQ(hud[i].text, c.texts[i]);
      EXPECT_EQ(hud[i].x, 11);
      EXPECT_EQ(hud[i].y, c.rows[i]);
      EXPECT_EQ(hud[i].colour, 0x7DFF7Du);
    }
  }
}

TEST_F(FlybyBus, WithoutAnEarthTheAntennaHoldsAndIsStillSetEveryFrame) {
  // Removed before the bus is added, so the bus does not meet an Earth at any time in its life.
  world().remove_body("Earth");
  const Vessel &bus = add_bus({"ANT 1 0.3 0.4"});
  world().place_flying(bus, *world().find_body("Sun"), {1.5e11, 0, 1e9}, {0, 0, 3e4});
  // Loading also sets the animations; clearing the journal leaves the calls of the three frames to
  // be counted.
  vk::test::writable(bus).journal.clear();
  for (int i = 0; i < 3; ++i) world().step(1.0);
  EXPECT_EQ(bus.animations[anim_elevation].state, 0.3);
  EXPECT_EQ(bus.animations[anim_azimuth].state, 0.4);
  int elevation_sets = 0, azimuth_sets = 0;
  // Calls for the panel appear in the same list, so they are sorted by their first argument, the
  // animation's index. Comparisons add 1 or 0.
  for (const host::Call *call : bus.journal.calls("SetAnimation")) {
    elevation_sets += call->i(0) == anim_elevation;
    azimuth_sets += call->i(0) == anim_azimuth;
  }
  EXPECT_EQ(elevation_sets, 3);
  EXPECT_EQ(azimuth_sets, 3);
}

TEST_F(TrackingBus, AzimuthCrossesTheSeamTheShortWayAndThenTakesTheTarget) {
  const Vessel &bus = add_bus({"ANT 1 0.0 0.05"});
  // The target of 0.95 is 0.9 above the start of 0.05 but 0.1 below it through the seam, so the
  // antenna turns down. At 90 degrees the Earth is beyond the dish's tilt of 72, so the elevation
  // heads for 1.
  face_earth(bus, earth_at(0.95, 90 * deg));
  // 0.03 per frame: down through 0 to within a step of -0.05, then 0.95.
  for (double azimuth : {0.02, -0.01, -0.04, 0.95}) {
    world().step(0.3);
    // From -0.04 the way left to -0.05 is 0.01, less than a step of 0.03, so the target itself is
    // taken: the state becomes 0.95 and not -0.05, which brings it back into the range 0 to 1.
    EXPECT_NEAR(bus.animations[anim_azimuth].state, azimuth, 1e-9);
  }
  // Four frames of 0.03 bring the elevation from 0 to 0.12.
  EXPECT_EQ(saved(bus, "ANT"), "1 0.1200 0.9500");  // elevation at the same rate
}

TEST_F(TrackingBus, OneFrameTurnsEachAxisByAtMostItsStep) {
  const VECTOR3 behind{0, -1, 0};  // azimuth target exactly half a turn from 0 and from 1
  // Both axes move by at most 0.1 a second. The elevation target is the angle off +z divided by 72
  // degrees and held at 1, so the Earth along -z asks for 2.5 and gets 1. Along the z axis the
  // azimuth target is 0, which takes 0.3 to 0.2 in one second. In the last two rows d is the state
  // less the target: 1 - 0.5 turns upward to 1.01, 0 - 0.5 downward to -0.01.
  const struct {
    const char *what;
    VECTOR3 earth;
    const char *ant;
    double dt;
    double elevation, azimuth;
  } cases[] = {
      {"paused frame", earth_at(0.6, 50 * deg), "ANT 1 0.3 0.4", 0.0, 0.3, 0.4},
      {"stowed antenna", earth_at(0.6, 50 * deg), "ANT 0 0.3 0.4", 11, 0.3, 0.4},
      {"longer than 10 s", earth_at(0.6, 0.7 * 72 * deg), "ANT 1 0 0", 11, 0.7, 0.6},
      {"Earth along +z", {0, 0, 1}, "ANT 1 0.05 0.3", 1.0, 0.0, 0.2},
      {"Earth along -z", {0, 0, -1}, "ANT 1 0.95 0", 1.0, 1.0, 0.0},
      {"held at the clamp", {0, 0, -1}, "ANT 1 0.5 0", 30, 1.0, 0.0},
      {"d = 0.5 increases", behind, "ANT 1 0 1.0", 0.1, 0.01, 1.01},
      {"d = -0.5 decreases", behind, "ANT 1 0 0.0", 0.1, 0.01, -0.01},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_world();
    const Vessel &bus = add_bus({c.ant});
    face_earth(bus, c.earth);
    // A single frame, whatever its length: 0 s must change nothing, and 11 s allows 1.1 of travel,
    // yet the axes have to stop at their targets.
    world().step(c.dt);
    EXPECT_NEAR(bus.animations[anim_elevation].state, c.elevation, 1e-9);
    EXPECT_NEAR(bus.animations[anim_azimuth].state, c.azimuth, 1e-9);
  }
}

// The dish rides on the azimuth turn, so once both axes are on target its boresight (feed
// tip from the elevation pivot) points at the Earth, up to the 72 degrees it can tilt.
TEST_F(TrackingBus, DishPointsAtTheEarthOnceOnTarget) {
  // The last case puts the Earth 120 degrees off the axis, out of reach: the dish stays at 72
  // degrees but still turns to the right azimuth.
  const struct {
    double azimuth, off_axis, dish_off_axis;
  } cases[] = {{0.25, 72 * deg, 72 * deg},
               {0.6, 36 * deg, 36 * deg},
               {0.1, 20 * deg, 20 * deg},
               {0.85, 120 * deg, 72 * deg}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.azimuth);
    fresh_world();
    const Vessel &bus = add_bus();
    face_earth(bus, earth_at(c.azimuth, c.off_axis));
    // The antenna does not track while stowed, so it is deployed first; the 11 s frame then covers
    // the full range of both axes at once.
    world().press_key(bus, OAPI_KEY_K);
    world().step(11);

    using host::operator-;
    // The elevation pivot lies on the bus's z axis, about which the azimuth turns, so neither
    // movement may shift it. That makes it a fixed origin for the boresight.
    const VECTOR3 pivot = vertex(bus, 3, pivot_point);
    expect_near(pivot, pivot_point, 1e-9);
    // At rest the feed tip is 0.52 m straight above the pivot, so the boresight starts along +z.
    const VECTOR3 boresight = host::unit(vertex(bus, 2, feed_tip) - pivot);
    expect_near(boresight, earth_at(c.azimuth, c.dish_off_axis), 1e-5);

    // The mount turns about the bus's z axis by the azimuth alone.
    const double phi = kTwoPi * c.azimuth;
    // Azimuth runs from +y toward +x, which carries a point on +x toward -y, hence the minus sign:
    // at a quarter turn the rim point is at (0, -0.15, 0.6). Its height stays at 0.6 since the
    // elevation does not act on the mount.
    expect_near(vertex(bus, 15, mount_rim), {0.15 * std::cos(phi), -0.15 * std::sin(phi), 0.6},
                1e-5);
  }
}

}  // namespace
}  // namespace vk::test
