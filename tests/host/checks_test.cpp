// The host catches what a faulty module hands it, records it, and does not crash.
#include <cstring>
#include <functional>

#include "host/world/callback_context.h"
#include "tests/support/test_world.h"

using namespace vk::host;

// Feeds the host bad input by two routes: key presses that make a fixture module misbehave inside
// a callback, and direct vessel and oapi calls made from the test body. The tests then look at two
// things, the state the host kept and the diagnostics list, whose entries name the operation and
// the vessel. That list belongs to the world and grows across calls, so loops that expect exactly
// one entry per case clear it before the next case. The later tests turn to identity and lifetime:
// names, handles, reused slots, and callbacks that throw or nest.
class HostChecks : public vk::test::WorldTest {};

// Two vessels come from the same module so that the name in a diagnostic means something: it must
// be "Second", whose key was pressed, not "First".
TEST_F(HostChecks, FaultyModuleCallsBecomeDiagnostics) {
  world().add_vessel("First", "Fixture/fixture_faulty");
  const Vessel &v = world().add_vessel("Second", "Fixture/fixture_faulty");
  struct Case {
    DWORD key;
    const char *op;
  } cases[] = {{0x02, "GetPropellantMass"},
               {0x03, "SetThrusterLevel"},
               {0x04, "SetAnimation"},
               {0x05, "AddAnimationComponent"},
               {0x06, "SetMeshVisibilityMode"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    EXPECT_EQ(world().press_key(v, c.key), 1);
    // Has to be an ASSERT, because the next lines index entry 0. The list is not cleared between
    // adding the vessels and the first key, so a report raised during their creation would break
    // the count too.
    ASSERT_EQ(world().diagnostics().size(), 1u) << "exactly one diagnostic";
    EXPECT_EQ(world().diagnostics()[0].op, c.op);
    EXPECT_EQ(world().diagnostics()[0].vessel, "Second");
    world().clear_diagnostics();
  }
  // A deleted mesh keeps its entry with a flag set, so index 0 still refers to it. A report for
  // the second removal would have shown up as an extra diagnostic in the counts above.
  EXPECT_TRUE(v.meshes[0].deleted) << "removing a mesh twice is no fault";
  EXPECT_EQ(v.components.size(), 1u) << "the foreign parent was refused";
}

// Finite values are brought to the nearest limit: 80 becomes 50 and -0.5 becomes 0. NAN has no
// nearest limit, and the state has to read 0 afterwards; a stored NAN would fail that check, since
// it compares unequal to everything.
TEST_F(HostChecks, OutOfRangeValuesAreClampedAndReported) {
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  v.object->SetPropellantMass(v.propellants[0].handle, 80);  // the tank holds 50
  EXPECT_EQ(v.propellants[0].mass, 50);
  v.object->SetThrusterLevel(v.thrusters[0].handle, -0.5);
  EXPECT_EQ(v.thrusters[0].level, 0);
  v.object->SetAnimation(0, NAN);
  EXPECT_EQ(v.animations[0].state, 0);
  expect_diagnostics({"SetPropellantMass", "SetThrusterLevel", "SetAnimation"});
}

TEST_F(HostChecks, EveryOperationReportsAValueThatIsNotAFiniteNumberAndDoesNotUseIt) {
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  const VESSEL &o = *v.object;
  const VECTOR3 bad{0, NAN, 0}, one{1, 1, 1};
  // A copy, not a reference: it has to keep the old values while the calls below act on the
  // vessel.
  const vk::host::Setup before = v.setup;
  // The calls are stored as lambdas and run later, one at a time, so each gets its own diagnostic
  // count. Calls that would create something also check for a null handle.
  struct Case {
    const char *op;
    std::function<void()> call;
  } cases[] = {
      {"SetSize", [&] { o.SetSize(NAN); }},
      {"SetCW", [&] { o.SetCW(1, NAN, 1, 1); }},
      {"SetCrossSections", [&] { o.SetCrossSections(bad); }},
      {"SetPMI", [&] { o.SetPMI(bad); }},
      {"SetRotDrag", [&] { o.SetRotDrag(bad); }},
      {"SetCOG_elev", [&] { o.SetCOG_elev(INFINITY); }},
      {"SetTouchdownPoints", [&] { o.SetTouchdownPoints(one, one, bad); }},
      {"SetCameraOffset", [&] { o.SetCameraOffset(bad); }},
      {"SetVisibilityLimit", [&] { o.SetVisibilityLimit(1, NAN); }},
      {"SetClipRadius", [&] { o.SetClipRadius(NAN); }},
      {"SetWingAspect", [&] { o.SetWingAspect(NAN); }},
      {"SetWingEffectiveness", [&] { o.SetWingEffectiveness(NAN); }},
      {"SetTrimScale", [&] { o.SetTrimScale(NAN); }},
      {"SetPitchMomentScale", [&] { o.SetPitchMomentScale(-INFINITY); }},
      {"SetBankMomentScale", [&] { o.SetBankMomentScale(NAN); }},
      {"SetDockParams", [&] { o.SetDockParams(one, bad, one); }},
      {"CreateThruster", [&] { EXPECT_EQ(o.CreateThruster(one, one, 10, nullptr, NAN), nullptr); }},
      {"AddSpotLight",
       [&] { EXPECT_EQ(o.AddSpotLight(one, one, NAN, 1, 0, 0, 0.1, 0.2, {}, {}, {}), nullptr); }},
      {"AddExhaustStream",
       [&] { EXPECT_EQ(o.AddExhaustStream(v.thrusters[0].handle, bad), nullptr); }},
      {"CreatePropellantResource",
       [&] { EXPECT_EQ(o.CreatePropellantResource(10, 5, NAN), nullptr); }},
  };
  // Counted after the lambdas are built but before the first one runs; an object created in spite
  // of its bad argument would raise one of these.
  const std::size_t thrusters = v.thrusters.size(), lights = v.lights.size(),
                    streams = v.streams.size(), propellants = v.propellants.size();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.op);
    c.call();
    ASSERT_EQ(world().diagnostics().size(), 1u) << "exactly one diagnostic";
    EXPECT_EQ(world().diagnostics()[0].op, c.op);
    // The operation's name alone would not tell this refusal from another report by the same
    // function, such as a range clamp.
    EXPECT_NE(world().diagnostics()[0].message.find("not a finite number"), std::string::npos);
    world().clear_diagnostics();
  }
  // Nothing was taken: the set-up values are those before, byte for byte, and nothing was made.
  EXPECT_EQ(std::memcmp(&v.setup.cw, &before.cw, sizeof before.cw), 0);
  // Bytes are compared over the whole struct, so a partly applied vector shows as well: bad is {0,
  // NAN, 0}, and its two valid zeros must not be stored either. Only the first element spells out
  // std::pair; the type deduced from it lets the others be plain braces.
  for (auto [now, was] : {std::pair{v.setup.cross_sections, before.cross_sections},
                          {v.setup.pmi, before.pmi},
                          {v.setup.rot_drag, before.rot_drag},
                          {v.setup.camera_offset, before.camera_offset}})
    EXPECT_EQ(std::memcmp(&now, &was, sizeof now), 0);
  for (auto [now, was] : {std::pair{v.setup.size, before.size},
                          {v.setup.cog_elev, before.cog_elev},
                          {v.setup.spot_limit, before.spot_limit},
                          {v.setup.clip_radius, before.clip_radius},
                          {v.setup.wing_aspect, before.wing_aspect},
                          {v.setup.wing_effectiveness, before.wing_effectiveness},
                          {v.setup.trim_scale, before.trim_scale},
                          {v.setup.pitch_moment_scale, before.pitch_moment_scale},
                          {v.setup.bank_moment_scale, before.bank_moment_scale}})
    EXPECT_EQ(now, was);
  EXPECT_EQ(v.setup.touchdown.size(), before.touchdown.size());
  EXPECT_EQ(v.setup.docks.size(), before.docks.size());
  EXPECT_EQ(v.thrusters.size(), thrusters);
  EXPECT_EQ(v.lights.size(), lights);
  EXPECT_EQ(v.streams.size(), streams);
  EXPECT_EQ(v.propellants.size(), propellants);
}

// Both calls come from the test body, where no callback is running, and pass a null file handle.
// The read returns false, the same answer that ends a module's line-reading loop.
TEST_F(HostChecks, ScenarioCallsOutsideTheirCallbackAreRefused) {
  world().add_vessel("F", "Fixture/fixture_vessel");
  char *line = nullptr;
  EXPECT_FALSE(oapiReadScenario_nextline(nullptr, line));
  oapiWriteScenario_int(nullptr, "X", 1);
  expect_diagnostics({"oapiReadScenario_nextline", "oapiWriteScenario_int"});
}

// The two ways in fail differently: oapiCreateVessel returns null and leaves a diagnostic, while
// add_vessel throws InputError and leaves none. Five names tried both ways therefore give five
// diagnostics, not ten. A space is refused only at either end, as "Two words" shows.
TEST_F(HostChecks, VesselNamesThatAScenarioCannotKeepAreRefused) {
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_vessel");
  VESSELSTATUS vs;
  v.object->GetStatus(vs);
  for (const char *name : {"", "A:B", "line\nbreak", " padded", "padded "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(oapiCreateVessel(name, "Fixture/fixture_vessel", vs), nullptr);
    EXPECT_THROW(world().add_vessel(name, "Fixture/fixture_vessel"), InputError);
  }
  EXPECT_EQ(world().vessels().size(), 1u);
  expect_diagnostics({"oapiCreateVessel", "oapiCreateVessel", "oapiCreateVessel",
                      "oapiCreateVessel", "oapiCreateVessel"});
  EXPECT_NE(oapiCreateVessel("Two words", "Fixture/fixture_vessel", vs), nullptr);
}

TEST_F(HostChecks, HandlesOfARemovedVesselAreRefusedEvenWhenTheirSlotsAreReused) {
  const Vessel &gone = world().add_vessel("Gone", "Fixture/fixture_vessel");
  // Both handles are copied while the vessel exists; the reference is not read again after the
  // removal.
  OBJHANDLE gone_handle = gone.handle();
  THRUSTER_HANDLE gone_engine = gone.thrusters[0].handle;
  world().remove_vessel(gone);
  const Vessel &v = world().add_vessel("Kept", "Fixture/fixture_vessel");  // reuses the freed slots
  EXPECT_EQ(oapiGetObjectByName("Gone"), nullptr);
  EXPECT_EQ(oapiGetObjectByName("Kept"), v.handle());
  EXPECT_EQ(oapiGetObjectByName("Earth"), world().find_body("Earth")->handle());

  // Starts non-zero so that the 0 checked below proves the call wrote to it.
  VECTOR3 pos{1, 2, 3};
  oapiGetGlobalPos(gone_handle, &pos);
  EXPECT_EQ(pos.x, 0) << "a stale vessel handle gives nothing";
  // A live handle of the wrong kind: an engine passed as an object here, and a tank passed as an
  // engine further down. Each function is thus tried with a stale handle and a mismatched one,
  // giving the four diagnostics.
  oapiGetGlobalPos(reinterpret_cast<OBJHANDLE>(v.thrusters[0].handle), &pos);
  v.object->SetThrusterLevel(gone_engine, 1);
  EXPECT_EQ(v.thrusters[0].level, 0) << "the removed vessel's engine is not the new one's";
  v.object->SetThrusterLevel(reinterpret_cast<THRUSTER_HANDLE>(v.propellants[0].handle), 1);
  expect_diagnostics(
      {"oapiGetGlobalPos", "oapiGetGlobalPos", "SetThrusterLevel", "SetThrusterLevel"});
}

// B is landed and C is moved away so that state left in B's slot, or a list entry out of step,
// would show. The list keeps creation order, giving A, C, D although D takes B's slot. A and D
// share a starting position, so between those two only the handle check tells them apart.
TEST_F(HostChecks, TheVesselListFollowsARemovalAndAReusedSlotStartsAfresh) {
  Body &earth = *world().find_body("Earth");
  const Vessel &a = world().add_vessel("A", "Fixture/fixture_vessel");
  const Vessel &b = world().add_vessel("B", "Fixture/fixture_vessel");
  const Vessel &c = world().add_vessel("C", "Fixture/fixture_vessel");
  world().place_landed(b, earth, 0.3, 0.2, 0);
  world().place_flying(c, earth, {7e6, 1, 2}, {0, 0, 7500});
  world().remove_vessel(b);
  const Vessel &d = world().add_vessel("D", "Fixture/fixture_vessel");  // in B's slot
  const Vessel *order[] = {&a, &c, &d};
  auto same = [](VECTOR3 p, VECTOR3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  ASSERT_EQ(oapiGetVesselCount(), 3u);
  for (DWORD i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    OBJHANDLE h = oapiGetVesselByIndex(i);
    EXPECT_EQ(h, order[i]->handle());
    VECTOR3 pos;
    oapiGetGlobalPos(h, &pos);
    EXPECT_TRUE(same(pos, order[i]->global_pos()));
  }
  EXPECT_FALSE(d.state().landed) << "D does not inherit B's landing";
  EXPECT_TRUE(same(d.state().rpos, a.state().rpos)) << "D starts where every new vessel starts";
}

// The throw, the call with null pointers and the call with a made-up handle may leave one
// diagnostic between them. Its vessel name would be "F" if the callback's context had outlived the
// exception.
TEST_F(HostChecks, ACallbackThatThrowsLeavesNoCallbackRunning) {
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_faulty");
  EXPECT_THROW(world().press_key(v, 0x07), std::runtime_error);
  oapiGetGlobalPos(nullptr, nullptr);
  VECTOR3 pos;
  oapiGetGlobalPos(reinterpret_cast<OBJHANDLE>(0x10), &pos);
  ASSERT_EQ(world().diagnostics().size(), 1u);
  EXPECT_EQ(world().diagnostics()[0].vessel, "") << "the call was made outside every callback";
  world().clear_diagnostics();
}

// The free name is settled at creation and kept: removing the first vessel does not pass "Twin" on
// to the second. Code that creates a vessel should hold on to the returned handle, since the
// requested name may find another vessel.
TEST_F(HostChecks, AReleasedCraftUnderATakenNameIsFoundByTheFreeNameItGets) {
  const Vessel &first = world().add_vessel("Twin", "Fixture/fixture_vessel");
  VESSELSTATUS vs;
  first.object->GetStatus(vs);
  OBJHANDLE second = oapiCreateVessel("Twin", "Fixture/fixture_vessel", vs);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(oapiGetObjectByName("Twin"), first.handle());
  EXPECT_EQ(oapiGetObjectByName("Twin-2"), second);
  world().remove_vessel(first);
  EXPECT_EQ(oapiGetObjectByName("Twin"), nullptr);
  EXPECT_EQ(oapiGetObjectByName("Twin-2"), second);
}

TEST_F(HostChecks, VesselsCreatedFromEachNewVesselsSetUpStopAtTheNestingLimit) {
  const Vessel &v = world().add_vessel("F", "Fixture/fixture_faulty");
  EXPECT_EQ(world().press_key(v, 0x08), 1);
  // The key's callback holds the first creation's set-up, which holds the next one's, ...:
  // the set-up beyond the limit is not called, and each creation returns.
  const std::size_t depth = CallbackContext::kMaxDepth;
  // The key's callback takes one level and each set-up one more. With a limit of 4, say, the
  // set-ups of Nested-1 to Nested-3 fill levels 2 to 4, and Nested-4 is created but its set-up
  // would be level 5. That makes 4 nested vessels plus F.
  ASSERT_EQ(world().vessels().size(), 1 + depth);
  const Vessel &last = *world().vessels().back();
  EXPECT_EQ(last.name, "Nested-" + std::to_string(depth));
  EXPECT_TRUE(last.meshes.empty()) << "its set-up did not run";
  ASSERT_FALSE(world().diagnostics().empty());
  // There may be more than one report, but all must name the innermost vessel; the outer ones were
  // set up normally.
  for (const Diagnostic &d : world().diagnostics()) EXPECT_EQ(d.vessel, last.name) << d.text();
  EXPECT_EQ(world().diagnostics()[0].op, "clbkClassSetup");
  // Cleared so that the final check covers the step alone.
  world().clear_diagnostics();
  EXPECT_EQ(oapiGetObjectByName("Nested-1"), world().vessels()[1]->handle());
  world().step(0.1);  // the world flies on, outside every callback
  EXPECT_TRUE(world().diagnostics().empty());
}
