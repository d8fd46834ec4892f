// The probes in flight: keys, deployment, the dish following the Earth, the head-up text,
// the release of probe A and the scenario lines.
#include <cmath>
#include <string>
#include <vector>

#include "tests/probes/probe_world.h"

namespace vk::test::probes {
namespace {

using host::Vessel;

using vk::kPi;
// Flies the probes through key presses and frames and reads the outcome from animation states,
// head-up texts, saved scenario lines and the host's journal of calls. A test usually loads a
// probe with lines that set its mechanisms part-way, places it so that the Earth lies at a chosen
// turn of the dish, then steps the world by 0.1 s. In such a frame the wings move by 0.01 of their
// travel, the antennas by 0.005 and the dish by at most 0.01 turn, and the expected numbers rest
// on these rates.
constexpr const char *kRowK = "K = Deploy HGA/Solar Panels";
constexpr const char *kRowG = "G = Deploy Antennae/Lens Covers";
constexpr const char *kRowJ = "J = Jettison Tavrin-A";

class ProbeOperations : public WorldTest {
 protected:
  // Puts the probe (orientation level, moving with the Earth) 1e9 m from the Earth, which
  // then lies at the given turn of its dish: 0 straight behind, 0.25 to the right (+x).
  void put_earth_at_turn(const Vessel &v, double turn, VECTOR3 arot = {0, 0, 0}) {
    host::Body &sun = *world().find_body("Sun");
    host::Body &earth = *world().find_body("Earth");
    const double th = 2 * kPi * turn;
    // The direction from the probe to the Earth, written in the probe's own axes and then turned
    // by its attitude, so that the turn means the same in any attitude. With no rotation, a turn
    // of 0.25 gives {1, 0, 0}.
    VECTOR3 dir = host::rotation_from_euler(arot) * VECTOR3{std::sin(th), 0, -std::cos(th)};
    // The position is taken relative to the Sun, 1e9 m back from the Earth along that direction.
    // Sharing the Earth's velocity keeps the bearing nearly constant over the frames a test runs.
    world().place_flying(v, sun, earth.pos - dir * 1e9 - sun.pos, earth.vel - sun.vel, arot);
  }

  std::vector<std::string> lines(const Vessel &v) {
    return probe_lines(world().save_vessel_lines(v));
  }

  // The HUD texts of a 1280 x 1024 display.
  std::vector<std::string> hud(const Vessel &v) {
    std::vector<std::string> out;
    for (const host::HudText &t : world().draw_hud(v, 1280, 1024)) out.push_back(t.text);
    return out;
  }
  bool shows(const Vessel &v, const std::string &text) {
    for (const std::string &t : hud(v))
      if (t == text) return true;
    return false;
  }
};

TEST_F(ProbeOperations, KeyKUnfoldsTheWingsInTenSecondsThenTheDishTurnsTowardTheEarth) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB);
  put_earth_at_turn(b, 0.25);
  world().step(0.1);

  EXPECT_EQ(world().press_key(b, OAPI_KEY_K), 1);
  // The first number of an SLP or ANT line is the state: 0 stowed, 1 deployed, 2 stowing, 3
  // deploying. The position follows, and on the SLP line the dish's position after it.
  EXPECT_EQ(lines(b), (std::vector<std::string>{"PLD 0", "SLP 3 0.0000 0.0000", "ANT 0 0.0000"}));
  EXPECT_FALSE(shows(b, kRowK)) << "the hint goes with the key press";

  // A hundred frames of 0.01 bring the position to 1, but the state becomes deployed only in the
  // frame after, and that same frame already turns the dish by its first 0.01.
  for (int i = 0; i < 100; ++i) world().step(0.1);
  EXPECT_EQ(lines(b)[1], "SLP 3 1.0000 0.0000") << "at the end of its travel, not yet at rest";
  EXPECT_EQ(b.animations[kSlpAnim].state, 1.0);

  world().step(0.1);
  EXPECT_EQ(lines(b)[1], "SLP 1 1.0000 0.0100") << "deployed, and the dish turned 0.1 turn/s";
  world().step(0.1);
  world().step(0.1);
  EXPECT_NEAR(b.animations[kHgaAnim].state, 0.03, 1e-12);
  EXPECT_FALSE(shows(b, kRowK)) << "no key stows the wings";
}

TEST_F(ProbeOperations, KeysOnlyStartStowedMechanismsAndShiftLeavesThemToTheHost) {
  struct KeyCase {
    const char *what;
    std::vector<std::string> load;
    DWORD key;
    bool down;
    host::KeyMods mods;
    // What the key handler returns: 1 if the probe took the key, 0 if it is left to the host. K
    // and G are taken even when their mechanism is not stowed, though nothing then changes.
    int used;
    const char *slp, *ant;  // lines after the key
  };
  const KeyCase cases[] = {
      {"K starts the wings", {}, OAPI_KEY_K, true, {}, 1, "SLP 3 0.0000 0.0000", "ANT 0 0.0000"},
      {"G starts the antennas", {}, OAPI_KEY_G, true, {}, 1, "SLP 0 0.0000 0.0000", "ANT 3 0.0000"},
      {"Control is not tested",
       {},
       OAPI_KEY_K,
       true,
       {.control = true},
       1,
       "SLP 3 0.0000 0.0000",
       "ANT 0 0.0000"},
      {"left Shift",
       {},
       OAPI_KEY_K,
       true,
       {.shift = true},
       0,
       "SLP 0 0.0000 0.0000",
       "ANT 0 0.0000"},
      {"right Shift",
       {},
       OAPI_KEY_G,
       true,
       {.right_shift = true},
       0,
       "SLP 0 0.0000 0.0000",
       "ANT 0 0.0000"},
      {"key release", {}, OAPI_KEY_K, false, {}, 0, "SLP 0 0.0000 0.0000", "ANT 0 0.0000"},
      {"another key", {}, OAPI_KEY_V, true, {}, 0, "SLP 0 0.0000 0.0000", "ANT 0 0.0000"},
      {"K while deploying",
       {"SLP 3 0.4 0"},
       OAPI_KEY_K,
       true,
       {},
       1,
       "SLP 3 0.4000 0.0000",
       "ANT 0 0.0000"},
      {"K when deployed",
       {"SLP 1 1 0.2"},
       OAPI_KEY_K,
       true,
       {},
       1,
       "SLP 1 1.0000 0.2000",
       "ANT 0 0.0000"},
      {"G while stowing",
       {"ANT 2 0.6"},
       OAPI_KEY_G,
       true,
       {},
       1,
       "SLP 0 0.0000 0.0000",
       "ANT 2 0.6000"},
  };
  for (const ProbeClass &probe : kBothProbes)
    for (const KeyCase &c : cases) {
      SCOPED_TRACE(std::string(probe.cls) + ": " + c.what);
      const Vessel &v = world().add_vessel(probe.name, probe.cls, c.load);
      EXPECT_EQ(world().key_event(v, c.key, c.down, c.mods), c.used);
      std::vector<std::string> saved = lines(v);
      // Counted from the end, because probe B saves a PLD line ahead of these two and probe A does
      // not.
      EXPECT_EQ(saved[saved.size() - 2], c.slp);
      EXPECT_EQ(saved.back(), c.ant);
      world().remove_vessel(v);
    }
}

TEST_F(ProbeOperations, DishTurnsTheShorterWayAndStopsOnTheEarth) {
  struct Turn {
    double from, target;
    std::vector<double> want;  // after each frame of 0.1 s (0.01 turn)
  };
  // From 0.02 to 0.955 the way up is 0.935 and the way down 0.065, so the dish goes down. It
  // passes 0 without wrapping, and at -0.04 the target, which is also -0.045, is within one step,
  // so the state is set to 0.955 itself. From 0.98 to 0.035 it climbs past 1 to 1.03 in the same
  // manner. The first case is closer than one step from the start and then holds.
  const Turn turns[] = {
      {0.30, 0.305, {0.305, 0.305}},
      {0.02, 0.955, {0.01, 0, -0.01, -0.02, -0.03, -0.04, 0.955}},
      {0.98, 0.035, {0.99, 1.0, 1.01, 1.02, 1.03, 0.035}},
      {0.5, 0.475, {0.49, 0.48, 0.475}},
      {0.1, 0.135, {0.11, 0.12, 0.13, 0.135}},
  };
  for (const ProbeClass &probe : kBothProbes)
    for (const Turn &turn : turns) {
      SCOPED_TRACE(std::string(probe.cls) + ": from " + std::to_string(turn.from) + " to " +
                   std::to_string(turn.target));
      const Vessel &v =
          world().add_vessel(probe.name, probe.cls, {"SLP 1 1 " + std::to_string(turn.from)});
      put_earth_at_turn(v, turn.target);
      for (double want : turn.want) {
        world().step(0.1);
        EXPECT_NEAR(v.animations[kHgaAnim].state, want, 1e-7);
      }
      world().remove_vessel(v);
    }
}

TEST_F(ProbeOperations, DishTargetIsTakenInTheProbesOwnFrame) {
  // Turned 90 degrees about its y axis, the probe sees the Earth that lies along its own +x.
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB, {"SLP 1 1 0.245"});
  // The dish starts 0.005 short of the target, so one frame reaches it. A target taken in global
  // axes would be a quarter turn off, at 0 or 0.5, and the frame would end at 0.235 or 0.255.
  put_earth_at_turn(b, 0.25, {0, kPi / 2, 0});
  world().step(0.1);
  EXPECT_NEAR(b.animations[kHgaAnim].state, 0.25, 1e-7);
}

TEST_F(ProbeOperations, PausedFrameMovesNothing) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB, {"SLP 1 1 0.2", "ANT 3 0.4"});
  put_earth_at_turn(b, 0.7);
  // Both mechanisms have somewhere to go, the dish half a turn and the antennas the rest of their
  // travel, so a step not scaled by the frame's length would show.
  world().step(0);
  EXPECT_EQ(b.animations[kHgaAnim].state, 0.2);
  EXPECT_EQ(b.animations[kAntAnim].state, 0.4);
  EXPECT_EQ(lines(b), (std::vector<std::string>{"PLD 0", "SLP 1 1.0000 0.2000", "ANT 3 0.4000"}));
}

TEST_F(ProbeOperations, WithoutAnEarthTheDishHoldsAndTheRestGoesOn) {
  for (const ProbeClass &probe : kBothProbes) {
    SCOPED_TRACE(probe.cls);
    // The Earth is removed from the world below, so each probe needs a new one.
    fresh_world();
    world().remove_body("Earth");
    const Vessel &v = world().add_vessel(probe.name, probe.cls, {"SLP 1 1 0.2", "ANT 3 0.4"});
    // Loading sets the dish animation too, so only the calls after this count are checked. They
    // must leave the dish alone entirely, not merely set it to the value it already has.
    const std::size_t loaded = v.journal.count("SetAnimation");
    for (int i = 0; i < 5; ++i) world().step(0.1);
    EXPECT_EQ(v.animations[kHgaAnim].state, 0.2);
    EXPECT_NEAR(v.animations[kAntAnim].state, 0.425, 1e-12);
    for (std::size_t i = loaded; i < v.journal.count("SetAnimation"); ++i)
      EXPECT_NE(v.journal.nth("SetAnimation", i).i(0), kHgaAnim);
  }
}

TEST_F(ProbeOperations, HudShowsRemainingDvAndTheHintsStillOpen) {
  struct HudCase {
    const ProbeClass &probe;
    std::vector<std::string> load;
    std::vector<std::pair<int, std::string>> rows;  // line and text
  };
  const ProbeClass &b = kBothProbes[0], &a = kBothProbes[1];
  // A hint is shown only while its mechanism is stowed, and keeps its own line when another is
  // missing: with the antennas deployed, 245 stays empty and J remains at 266. Without probe A the
  // same propellant pushes 599 kg empty instead of 1223, hence the higher figure in the third
  // case.
  const HudCase cases[] = {
      {b, {}, {{202, "Remaining dV 123.63 m/s"}, {223, kRowK}, {245, kRowG}, {266, kRowJ}}},
      {b, {"ANT 1 1"}, {{202, "Remaining dV 123.63 m/s"}, {223, kRowK}, {266, kRowJ}}},
      {b, {"PLD 1", "SLP 3 0.5 0", "ANT 2 0.5"}, {{202, "Remaining dV 246.23 m/s"}}},
      {a, {}, {{202, "Remaining dV 261.62 m/s"}, {223, kRowK}, {245, kRowG}}},
      {a, {"SLP 1 1 0"}, {{202, "Remaining dV 261.62 m/s"}, {245, kRowG}}},
  };
  for (const HudCase &c : cases) {
    SCOPED_TRACE(std::string(c.probe.cls) + " with " + std::to_string(c.load.size()) + " lines");
    fresh_world();
    const Vessel &v = world().add_vessel(c.probe.name, c.probe.cls, c.load);
    world().step(0.1);
    std::vector<host::HudText> texts = world().draw_hud(v, 1280, 1024);
    ASSERT_EQ(texts.size(), c.rows.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].x, 11);
      EXPECT_EQ(texts[i].y, c.rows[i].first);
      EXPECT_EQ(texts[i].text, c.rows[i].second);
      EXPECT_EQ(texts[i].colour, 0x7DFF7Du);
    }
  }
}

TEST_F(ProbeOperations, StowingMechanismRunsBackToStowedAndOffersItsKeyAgain) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB, {"SLP 2 0.05 0", "ANT 2 0.02"});
  int frames = 0;
  // The hint returns only at rest. The wings take 0.05 / 0.01 = 5 frames and one more, the
  // antennas 0.02 / 0.005 = 4 and one more, so both are stowed by frame 6. The limit of 20 ends
  // the loop if the hint never comes.
  while (!shows(b, kRowK) && frames < 20) {
    world().step(0.1);
    ++frames;
  }
  EXPECT_EQ(frames, 6) << "five frames to position 0, one more to rest";
  EXPECT_EQ(b.animations[kSlpAnim].state, 0);
  EXPECT_TRUE(shows(b, kRowG));
  EXPECT_EQ(lines(b), (std::vector<std::string>{"PLD 0", "SLP 0 0.0000 0.0000", "ANT 0 0.0000"}));
  EXPECT_EQ(world().press_key(b, OAPI_KEY_K), 1);
  EXPECT_EQ(lines(b)[1], "SLP 3 0.0000 0.0000");
}

TEST_F(ProbeOperations, KeyJReleasesProbeAAheadOfProbeBDriftingAway) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB);
  host::Body &earth = *world().find_body("Earth");
  // Attitude and spin are not zero on any axis, so an offset added without turning it into global
  // axes would miss below.
  world().place_flying(b, earth, {7.0e6, 1.0e5, -2.0e6}, {100, 7000, 50}, {0.3, -0.7, 1.1},
                       {0.01, 0.02, 0.03});
  world().step(0.1);
  ASSERT_TRUE(shows(b, kRowJ));
  const std::size_t vessels = world().vessels().size();

  EXPECT_EQ(world().press_key(b, OAPI_KEY_J), 1);
  ASSERT_EQ(world().vessels().size(), vessels + 1);
  const Vessel *a = world().find_vessel("Tavrin-A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->class_name, "Tavrin/tavrin_a");  // one name per class file
  ASSERT_NE(a->module, nullptr);
  EXPECT_EQ(a->state().ref, b.state().ref);
  EXPECT_FALSE(a->state().landed);
  const host::Mat3 &r = b.state().orientation;
  // Probe A appears 1.57 m along probe B's own +z, and moves away along it at 0.3 m/s.
  EXPECT_TRUE(near(a->state().rpos, b.state().rpos + r * VECTOR3{0, 0, 1.57}, 1e-6));
  EXPECT_TRUE(near(a->state().rvel, b.state().rvel + r * VECTOR3{0, 0, 0.3}, 1e-9));
  for (int col = 0; col < 3; ++col)
    EXPECT_TRUE(near(a->state().orientation.column(col), r.column(col), 1e-9)) << "axis " << col;
  EXPECT_TRUE(near(a->state().vrot, b.state().vrot, 1e-12));
  EXPECT_EQ(a->meshes.size(), 1u);
  EXPECT_EQ(a->propellants.at(0).mass, 62) << "probe B's full level carried over";
  EXPECT_EQ(a->journal.count("clbkLoadStateEx"), 0u);

  // Probe B changes from the next frame on.
  EXPECT_EQ(b.setup.empty_mass, 1223);
  EXPECT_FALSE(b.meshes[kProbeAMesh].deleted);
  EXPECT_FALSE(shows(b, kRowJ));
  // The key press itself only creates probe A and withdraws the hint. Probe B's mass and mesh
  // follow in this frame.
  world().step(0.1);
  EXPECT_EQ(b.setup.empty_mass, 599);
  EXPECT_TRUE(b.meshes[kProbeAMesh].deleted);
  EXPECT_FALSE(b.meshes[kProbeMesh].deleted);
  EXPECT_EQ(lines(b)[0], "PLD 1");

  EXPECT_EQ(world().press_key(b, OAPI_KEY_J), 1) << "taken, and nothing happens";
  EXPECT_EQ(world().vessels().size(), vessels + 1);
  EXPECT_EQ(b.journal.count("oapiCreateVessel"), 1u);
  world().step(0.1);
  EXPECT_EQ(b.setup.empty_mass, 599);
}

TEST_F(ProbeOperations, ProbeAReleasedFromAnEmptyStackStartsWithAFullTank) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB, {"PRPLEVEL 0:0"});
  world().step(0.1);
  world().step(0.1);
  world().press_key(b, OAPI_KEY_J);
  const Vessel *a = world().find_vessel("Tavrin-A");
  ASSERT_NE(a, nullptr);
  // Probe B's empty level is not passed on: the new probe has its full 62 kg while probe B stays
  // at 0.
  EXPECT_EQ(a->propellants.at(0).mass, 62);
  EXPECT_EQ(b.propellants.at(0).mass, 0);
}

TEST_F(ProbeOperations, PayloadLineDecidesMeshMassHintAndRelease) {
  struct PayloadCase {
    const char *line;
    bool offers_j;
    bool mesh_removed;
    double empty_mass;
  };
  // Only 0 offers the hint and the release. A positive number means probe A is gone, with its mesh
  // and mass, while -1 keeps both but releases nothing. The keyword is read in either case of
  // letters. J is taken every time, whether or not it releases a probe.
  const PayloadCase cases[] = {
      {"PLD 0", true, false, 1223},
      {"PLD 1", false, true, 599},
      {"pld 2", false, true, 599},
      {"PLD -1", false, false, 1223},
  };
  for (const PayloadCase &c : cases) {
    SCOPED_TRACE(c.line);
    fresh_world();
    const Vessel &b = world().add_vessel("Tavrin-B", kProbeB, {c.line});
    world().step(0.1);
    EXPECT_EQ(b.meshes[kProbeAMesh].deleted, c.mesh_removed);
    EXPECT_EQ(b.setup.empty_mass, c.empty_mass);
    EXPECT_EQ(shows(b, kRowJ), c.offers_j);
    EXPECT_EQ(world().press_key(b, OAPI_KEY_J), 1);
    EXPECT_EQ(world().find_vessel("Tavrin-A") != nullptr, c.offers_j);
  }
}

TEST_F(ProbeOperations, ProbeAIgnoresJAndLeavesPayloadLinesToTheHost) {
  const Vessel &a = world().add_vessel("Tavrin-A", kProbeA);
  EXPECT_EQ(world().press_key(a, OAPI_KEY_J), 0);
  EXPECT_EQ(world().vessels().size(), 1u);
  EXPECT_EQ(lines(a), (std::vector<std::string>{"SLP 0 0.0000 0.0000", "ANT 0 0.0000"}));

  // The line goes to the host's own parser, which keeps it as read.
  const Vessel &a2 = world().add_vessel("Tavrin-A2", kProbeA, {"PLD 1"});
  // Asserted first, because the next line reads call 0.
  ASSERT_EQ(a2.journal.count("ParseScenarioLineEx"), 1u);
  EXPECT_EQ(a2.journal.nth("ParseScenarioLineEx", 0).s(0), "PLD 1");
  EXPECT_EQ(a2.unknown_lines, (std::vector<std::string>{"PLD 1"}));
  EXPECT_EQ(a2.meshes.size(), 1u);
}

TEST_F(ProbeOperations, LoadingSetsTheThreeAnimationsInOrder) {
  const Vessel &b = world().add_vessel("Tavrin-B", kProbeB, {"ANT 3 0.3", "SLP 3 0.25 0.75"});
  std::vector<std::pair<std::int64_t, double>> set;
  // No frame has run, so these calls come from loading alone. The ANT line was given first, yet
  // the wings, the dish and the antennas are set in that order.
  for (const host::Call *c : b.journal.calls("SetAnimation")) set.emplace_back(c->i(0), c->d(1));
  EXPECT_EQ(set, (std::vector<std::pair<std::int64_t, double>>{
                     {kSlpAnim, 0.25}, {kHgaAnim, 0.75}, {kAntAnim, 0.3}}));
}

TEST_F(ProbeOperations, SavedAndLoadedAgainTheLinesComeBackByteForByte) {
  const std::vector<std::string> loads[] = {{"PLD 1", "SLP 2 0.3333 0.9", "ANT 3 0.125"},
                                            {"SLP 1 1 -0.04", "ANT 5 0.5"}};
  for (const ProbeClass &probe : kBothProbes)
    for (std::vector<std::string> load : loads) {
      SCOPED_TRACE(probe.cls);
      // Keeps the last two lines: the first load loses its PLD line, the second has only two and
      // loses nothing. The loop takes each load by value, so probe B's and probe A's passes both
      // start from the full list.
      if (probe.mirrored) load.erase(load.begin(), load.end() - 2);  // probe A has no "PLD"
      fresh_world();
      // The whole saved text, not only the probe's own lines, is loaded again and has to be saved
      // unchanged. Odd values are included: a dish position below 0 and an antenna state of 5.
      std::vector<std::string> first =
          world().save_vessel_lines(world().add_vessel(probe.name, probe.cls, load));
      fresh_world();
      std::vector<std::string> second =
          world().save_vessel_lines(world().add_vessel(probe.name, probe.cls, first));
      EXPECT_EQ(first, second);
    }
}

TEST_F(ProbeOperations, ProbeSavedMidDeploymentEndsLikeOneThatNeverStopped) {
  auto start = [&] {
    const Vessel &b = world().add_vessel("Tavrin-B", kProbeB);
    put_earth_at_turn(b, 0.62);
    world().press_key(b, OAPI_KEY_K);
    world().press_key(b, OAPI_KEY_G);
    return &b;
  };
  const Vessel *b = start();
  // After 47 frames the wings are at about 0.47 and the antennas at about 0.235, so the save
  // catches both moving. The antennas need some 154 frames more. The wings need 54, after which
  // the dish goes down 0.38 turn to 0.62 in about 38, so 250 frames are enough for everything to
  // finish.
  for (int i = 0; i < 47; ++i) world().step(0.1);
  // All the vessel's lines are kept here, since the loaded probe is not placed again by
  // put_earth_at_turn and yet has to find the Earth at the same turn.
  const std::vector<std::string> middle = world().save_vessel_lines(*b);
  for (int i = 0; i < 250; ++i) world().step(0.1);
  const std::vector<std::string> flown_through = lines(*b);

  fresh_world();
  const Vessel &loaded = world().add_vessel("Tavrin-B", kProbeB, middle);
  for (int i = 0; i < 250; ++i) world().step(0.1);
  EXPECT_EQ(lines(loaded), flown_through);
  EXPECT_EQ(flown_through,
            (std::vector<std::string>{"PLD 0", "SLP 1 1.0000 0.6200", "ANT 1 1.0000"}));
}

}  // namespace
}  // namespace vk::test::probes
