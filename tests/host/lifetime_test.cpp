// Loading modules and the order in which the host drives a vessel.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/platform/platform.h"
#include "host/validate/export_table.h"
#include "host/world/hot_block.h"
#include "tests/support/test_world.h"

using namespace vk::host;

namespace {

class Lifetime : public vk::test::WorldTest {};

// The callbacks and entry points the host made, in order.
std::vector<std::string> lifetime(const Vessel &v) {
  std::vector<std::string> out;
  // rfind with position 0 can match only at the start of the string, so this keeps the operations
  // that begin with "clbk" or "ovc" and drops everything else in the journal. The expected lists
  // in the tests below therefore hold only such names.
  for (const Call &c : v.journal.all())
    if (c.op.rfind("clbk", 0) == 0 || c.op.rfind("ovc", 0) == 0) out.push_back(c.op);
  return out;
}

#ifdef _WIN32
// The glue's lookups go to the system's GetProcAddress, which the host does not see: only
// their effect (the exit function called at unload) is checked there.
constexpr bool host_sees_lookups = false;
void set_env(const char *name, const char *value) {
  // _putenv_s removes the variable when the value is empty, so both definitions of set_env treat
  // an empty value alike.
  _putenv_s(name, value);
}
#else
constexpr bool host_sees_lookups = true;
void set_env(const char *name, const char *value) {
  // An empty value removes the variable instead of leaving it set to nothing.
  if (*value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

#endif

}  // namespace

TEST_F(Lifetime, ScenarioVesselRunsSetUpLoadAfterCreationThenFrames) {
  const Vessel &v = world().add_vessel("F1", "Fixture/fixture_vessel", {"SPAWNS 3"});
  world().step(0.1);
  world().step(0.1);
  world().save_vessel_lines(v);
  // Set-up appears once, then one pre-step and post-step pair for each of the two steps, then the
  // save. The whole vectors are compared, so an extra, missing or reordered callback fails as
  // well.
  std::vector<std::string> expected = {"ovcInit",           "clbkClassSetup", "clbkLoadStateEx",
                                       "clbkAfterCreation", "clbkBeforeStep", "clbkPostStep",
                                       "clbkBeforeStep",    "clbkPostStep",   "clbkSaveState"};
  EXPECT_EQ(lifetime(v), expected);
}

TEST_F(Lifetime, VesselCreatedInAFrameJoinsFromTheNextFrame) {
  const Vessel &parent = world().add_vessel("F1", "Fixture/fixture_vessel");
  EXPECT_EQ(world().press_key(parent, OAPI_KEY_J), 1);
  world().step(0.1);  // the parent's pre-step creates the child
  // The child is looked up by the name it was given, its parent's with "-1" appended. Without the
  // ASSERT below, a null result would be dereferenced.
  const Vessel *child = world().find_vessel("F1-1");
  ASSERT_NE(child, nullptr);
  std::vector<std::string> so_far = {"ovcInit", "clbkClassSetup", "clbkAfterCreation"};
  EXPECT_EQ(lifetime(*child), so_far) << "no post-step in the frame of its creation";
  // The child is already in the vessel list although it took no part in the frame that created it.
  EXPECT_EQ(world().vessels().size(), 2u);
  world().step(0.1);
  // The second step must add exactly one pair to the child's earlier calls; the frame it missed is
  // not made up.
  so_far.insert(so_far.end(), {"clbkBeforeStep", "clbkPostStep"});
  EXPECT_EQ(lifetime(*child), so_far);
  EXPECT_EQ(child->journal.count("clbkLoadStateEx"), 0u);
}

TEST_F(Lifetime, TwoVesselsOfOneClassShareModuleRecordsButNotObjects) {
  const Vessel &a = world().add_vessel("A", "Fixture/fixture_vessel");
  const Vessel &b = world().add_vessel("B", "Fixture/fixture_vessel");
  EXPECT_NE(a.object, b.object);
  EXPECT_EQ(world().modules().size(), 1u) << "the library is loaded once";
  ASSERT_EQ(a.components.size(), 1u);
  ASSERT_EQ(b.components.size(), 1u);
  // The pointers are compared, not the contents: both vessels must refer to the very same record.
  EXPECT_EQ(a.components[0].record, b.components[0].record);
  // Writing through b and then reading a shows that the animation state is held per vessel, even
  // though the module and its records are shared.
  b.object->SetAnimation(0, 1.0);
  EXPECT_EQ(a.animations[0].state, 0.0);
  EXPECT_EQ(b.animations[0].state, 1.0);
  // A thruster created alike is one definition; its level is each vessel's own.
  ASSERT_EQ(a.thrusters.size(), 1u);
  EXPECT_EQ(a.thrusters[0].spec, b.thrusters[0].spec);
  b.object->SetThrusterLevel(b.thrusters[0].handle, 1);
  EXPECT_EQ(a.thrusters[0].level, 0);
  // This thruster differs from the first in its thrust, 999 against 1000, so it needs a definition
  // of its own. If it reused or altered the shared one, a's maximum thrust would change too, which
  // the last check rules out.
  THRUSTER_HANDLE other = b.object->CreateThruster({0, 0, -1}, {0, 0, 1}, 999, nullptr, 2000);
  ASSERT_EQ(b.thrusters.size(), 2u);
  EXPECT_EQ(b.thrusters[1].handle, other);
  EXPECT_NE(b.thrusters[1].spec, a.thrusters[0].spec);
  EXPECT_EQ(b.thrusters[1].spec->max_thrust, 999);
  EXPECT_EQ(a.thrusters[0].spec->max_thrust, 1000);
}

TEST_F(Lifetime, EntryPointsAnswerAsTheModuleFrameDefines) {
  world().add_vessel("A", "Fixture/fixture_vessel");
  const Module &m = *world().modules().front();
  EXPECT_STREQ(m.ModuleDate(), "Jan 01 2020");
  // The count is taken as a difference because the world may have converted dates before this
  // point. Three calls to GetModuleVersion must then raise it by 1, not 3.
  int calls_before = world().date2int_calls();
  int first = m.GetModuleVersion();
  EXPECT_EQ(first, 20100830);
  EXPECT_EQ(m.GetModuleVersion(), first);
  EXPECT_EQ(m.GetModuleVersion(), first);
  EXPECT_EQ(world().date2int_calls() - calls_before, 1) << "computed once, then cached";
  m.ovcExit(nullptr);  // ignored
  EXPECT_EQ(m.init_lib_calls, 1);
  EXPECT_NE(m.instance, nullptr);
  // This module exports neither name, as the GetProcAddress checks below confirm, so the search
  // goes through both in this order. In the next test the first name is found and the second is
  // not looked up.
  std::vector<std::string> lookups = {"ExitModule", "opcDLLExit"};
  if (host_sees_lookups) {
    EXPECT_EQ(m.proc_lookups, lookups);
  }
  EXPECT_EQ(GetProcAddress(m.instance, "ExitModule"), nullptr);
  EXPECT_EQ(GetProcAddress(m.instance, "opcDLLExit"), nullptr);
  EXPECT_NE(GetProcAddress(m.instance, "ovcInit"), nullptr);
  EXPECT_EQ(GetProcAddress(m.instance, "InitLib"), nullptr) << "only the module's own exports";
}

TEST_F(Lifetime, ExitFunctionIsFoundAtLoadAndCalledAtUnload) {
  // The process id in the name keeps test programs running at the same time from sharing a marker.
  // A file left by an earlier run is removed first, or the check that none exists before the
  // unload would fail.
  auto marker = std::filesystem::temp_directory_path() / ("vk_exit_" + std::to_string(getpid()));
  std::filesystem::remove(marker);
  // Set before the module is loaded and cleared only after the unload, so the variable is there
  // for the module's whole life.
  set_env("VK_EXIT_MARKER", marker.string().c_str());
  world().add_vessel("E", "Fixture/fixture_exit");
  std::vector<std::string> lookups = {"ExitModule"};
  if (host_sees_lookups) {
    EXPECT_EQ(world().modules().front()->proc_lookups, lookups);
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
  // world_ is empty from here on, so the rest of the test looks only at the file.
  world_.reset();  // unloads the module
  std::string word;
  // If the marker was not written, the extraction fails and word stays empty, so the comparison
  // below reports it.
  std::ifstream(marker) >> word;
  EXPECT_EQ(word, "exit");
  std::filesystem::remove(marker);
  set_env("VK_EXIT_MARKER", "");
}

const std::set<std::string> kEntryPoints = {"GetModuleVersion", "ModuleDate", "ovcExit", "ovcInit"};

TEST(ModuleLibrary, ExportsExactlyTheFourEntryPoints) {
  std::filesystem::path dir = std::filesystem::path(VK_ROOT) / "Modules";
  // Counting the modules keeps the test from passing on a folder in which the loop finds nothing
  // to check. The expected total has to change when a module is added to or removed from that
  // folder.
  int checked = 0;
  for (auto &entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != platform::module_suffix) continue;
    EXPECT_EQ(vk::validate::exported_symbols(entry.path()), kEntryPoints) << entry.path();
    ++checked;
  }
  EXPECT_EQ(checked, 10);
  auto fixture = std::filesystem::path(VK_FIXTURE_ROOT) / "Modules" /
                 (std::string("fixture_vessel") + platform::module_suffix);
  EXPECT_EQ(vk::validate::exported_symbols(fixture), kEntryPoints);
  // The reader sees a fifth export where there is one.
  auto extra = std::filesystem::path(VK_FIXTURE_ROOT) / "Modules" /
               (std::string("fixture_exit") + platform::module_suffix);
  auto names = vk::validate::exported_symbols(extra);
  // The result is empty when the file could not be read as a library, so this must hold before
  // names is dereferenced.
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->count("ExitModule"));
  EXPECT_EQ(names->size(), 5u);
}

// What the validator's load-and-unload check asks of the system.
TEST(ModuleLibrary, IsSeenLoadedWhileAVesselUsesItAndGoneWhenTheWorldEnds) {
  auto file = std::filesystem::path(VK_FIXTURE_ROOT) / "Modules" /
              (std::string("fixture_vessel") + platform::module_suffix);
  EXPECT_FALSE(platform::library_loaded(file));
  {
    // The world is local to this block, so its destructor has run by the time the last check asks
    // whether the library is still loaded.
    World world(vk::test::test_options());
    world.add_vessel("F1", "Fixture/fixture_vessel");
    EXPECT_TRUE(platform::library_loaded(file));
  }
  EXPECT_FALSE(platform::library_loaded(file));
}

TEST(ModuleLibrary, ACutOrForeignFileIsRefusedNotMisread) {
  auto file = std::filesystem::path(VK_FIXTURE_ROOT) / "Modules" /
              (std::string("fixture_vessel") + platform::module_suffix);
  std::ifstream in(file, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed or short read would leave the loop below with few cuts or none to try.
  ASSERT_GT(whole.size(), 4096u);
  // A file cut anywhere reads as the four entry points (its tables lie before the cut) or not
  // at all: never as other names, and never past its end.
  int refused = 0;
  // The step grows with the size: 0, 1, 2 and so on up to 8, then 10, 12, 14, 16, 19. Cuts are
  // dense among the headers and sparse later, which keeps the number of reads small for a large
  // file.
  for (std::size_t size = 0; size < whole.size(); size += 1 + size / 8) {
    auto names = vk::validate::exported_symbols_of(whole.substr(0, size));
    if (names)
      EXPECT_EQ(*names, kEntryPoints) << "cut at " << size;
    else
      ++refused;
  }
  // Shows that the loop did reach the refusing branch.
  EXPECT_GT(refused, 0);
  for (const char *foreign : {"", "MZ",
                              "\x7f"
                              "ELF",
                              "#!/bin/sh\n"})
    EXPECT_FALSE(vk::validate::exported_symbols_of(foreign)) << foreign;
  // A path that does not exist gives an empty result too, not an exception.
  EXPECT_FALSE(vk::validate::exported_symbols(file.string() + ".missing"));
}

TEST_F(Lifetime, UnknownClassAndMissingModuleAreErrors) {
  EXPECT_THROW(world().add_vessel("X", "Fixture/no_such_class"), InputError);
  EXPECT_THROW(world().add_vessel("X", "Fixture/missing_module"), InputError);
  EXPECT_THROW(world().add_vessel("X", "../../etc/passwd"), InputError);
  // A failed add_vessel must leave no half-made vessel in the world's list.
  EXPECT_TRUE(world().vessels().empty());
}

TEST_F(Lifetime, ModulelessClassIsAPlainRocketWithAMainEngine) {
  const Vessel &r = world().add_vessel("R", "Fixture/rocket");
  EXPECT_EQ(r.module, nullptr);
  EXPECT_EQ(r.setup.empty_mass, 20000);
  ASSERT_EQ(r.propellants.size(), 1u);
  EXPECT_EQ(r.propellants[0].mass, 80000);
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_EQ(r.groups[0].type, THGROUP_MAIN);
  EXPECT_EQ(r.thrusters[0].spec->max_thrust, 1500000);
  // The level is set through the group and read back through the engine status, so the plain
  // rocket's thruster must be tied to THGROUP_MAIN for the two to agree. 0.5 is exact in binary,
  // hence the comparison without a tolerance.
  r.object->SetThrusterGroupLevel(THGROUP_MAIN, 0.5);
  ENGINESTATUS es;
  oapiGetEngineStatus(r.handle(), &es);
  EXPECT_EQ(es.main, 0.5);
}

// Outside the world a vessel's record is read-only: the world hands out const records, whose
// state is const with them.
static_assert(
    std::is_same_v<decltype(std::declval<const World &>().vessels()), std::vector<const Vessel *>>);
// The world itself is not const here, yet the vessel it returns is.
static_assert(std::is_same_v<decltype(std::declval<World &>().add_vessel("", "")), const Vessel &>);
static_assert(
    !std::is_assignable_v<decltype((std::declval<const Vessel &>().state().rpos)), VECTOR3>);
// The inner parentheses matter: with them decltype gives a reference that carries the const of the
// record. Without them it would give plain double, which is not assignable as an rvalue, and the
// assertion would hold even for a writable record.
static_assert(
    !std::is_assignable_v<decltype((std::declval<const Vessel &>().animations[0].state)), double>);

// What the world's operations take back must be one of its own live vessels: a record made
// elsewhere is refused, not written.
TEST_F(Lifetime, OperationsOnAVesselRefuseARecordThatIsNotTheWorlds) {
  const Vessel &r = world().add_vessel("R", "Fixture/rocket");
  VesselHot elsewhere;
  Vessel stranger(elsewhere);
  stranger.name = "stranger";
  EXPECT_THROW(world().set_focus(stranger), std::invalid_argument);
  EXPECT_THROW(world().press_key(stranger, OAPI_KEY_G), std::invalid_argument);
  EXPECT_THROW(world().remove_vessel(stranger), std::invalid_argument);
  // After the three refusals the world's own vessel can still take the focus and is still the only
  // one listed.
  world().set_focus(r);
  EXPECT_EQ(world().focus(), &r);
  EXPECT_EQ(world().vessels().size(), 1u);
}
