// The checks of the module as a library and of its vessels' lifetime and set-up.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>

#include "host/platform/platform.h"
#include "host/validate/checks.h"
#include "host/validate/export_table.h"
#include "host/world/numbers.h"

namespace vk::validate {

using host::Vessel;
using host::World;

namespace {

// What the process holds: its heap, the memory it has mapped and its resident memory (each
// after the allocator has handed back what is free), and its open files.
struct Footprint {
  // The sizes are signed because measure_growth subtracts them, and a footprint may shrink between
  // two readings.
  long long heap = 0, mapped = 0, resident = 0;
  int files = 0;
};

Footprint footprint() {
  host::platform::release_free_memory();
  return {host::platform::heap_bytes(), host::platform::mapped_bytes(),
          host::platform::resident_bytes(), host::platform::open_files()};
}

// std::to_string writes the minus itself, so a plus is added for the rest, zero included: 0
// becomes "+0" and -48 stays "-48".
std::string signed_bytes(long long n) {
  return (n >= 0 ? "+" : "") + std::to_string(n);
}

// Runs `cycle` for warm-up cycles (what the first cycles cost once: the module's first load,
// the host's caches filling), then for `cycles` more, measuring after the warm-up, halfway
// and at the end. Fails on what grew in both halves by more than a small allowance: a steady
// growth per cycle, where a cost paid once falls into one half only.
template <class Cycle>
Outcome measure_growth(int warmup, int cycles, Cycle cycle, const std::string &what) {
  // The warm-up must finish before the first reading, or costs paid once would count towards the
  // first half.
  for (int i = 0; i < warmup; ++i) cycle();
  const Footprint start = footprint();
  for (int i = 0; i < cycles / 2; ++i) cycle();
  const Footprint middle = footprint();
  for (int i = cycles / 2; i < cycles; ++i) cycle();
  const Footprint end = footprint();
  // With an odd number of cycles the second half is the longer one: 7 cycles split into 3 and 4,
  // and the allowance is worked out for 4.
  const int half = cycles - cycles / 2;
  const std::string over =
      " over " + std::to_string(cycles) + " cycles after " + std::to_string(warmup) + " of warm-up";
  // Open files get no allowance and no comparison of halves: a single file more at the end than
  // after the warm-up fails.
  if (end.files > start.files)
    return Outcome::failed(
        what + ": " + host::counted(end.files - start.files, "more open file") + over,
        "close every file the module opens before the callback returns");
  // The pointer to member lets one loop read the same field from all three footprints, so a
  // further measure needs a field in Footprint and a row in the table.
  struct Measure {
    const char *name;
    long long Footprint::*field;
    long long per_cycle, floor;  // the allowance of a half: the larger of the two
  };
  // The heap is exact (the child runs without the allocator's cache of freed blocks); mapped
  // and resident memory move by whole pages, and by what the allocator keeps in reserve.
  const Measure measures[] = {{"heap", &Footprint::heap, 16, 4 << 10},
                              {"mapped memory", &Footprint::mapped, 4096, 8 << 20},
                              {"resident memory", &Footprint::resident, 4096, 8 << 20}};
  std::string figures = what + over + ":";
  for (const Measure &m : measures) {
    const long long first = middle.*m.field - start.*m.field,
                    second = end.*m.field - middle.*m.field;
    figures += std::string(" ") + m.name + " " + signed_bytes(first) + " then " +
               signed_bytes(second) + " bytes;";
    // With 200 cycles a half is 100: the heap may grow by max(1600, 4096) = 4096 bytes, mapped
    // memory by max(409600, 8388608) = 8388608. The rate per cycle takes over once a half is
    // longer than 256 cycles for the heap, or 2048 for the other two.
    const long long allowance = std::max(m.per_cycle * half, m.floor);
    // Both halves must exceed the allowance. With 200 cycles, a heap that gains 5000 bytes and
    // then 0 passes, while one that gains 5000 twice fails with 10000 / 200 = 50 bytes per cycle.
    if (first > allowance && second > allowance)
      return Outcome::failed(what + ": " + m.name + " grew steadily" + over + ", " +
                                 signed_bytes(first) + " bytes in the first half and " +
                                 signed_bytes(second) + " in the second (" +
                                 std::to_string((first + second) / cycles) + " bytes per cycle)",
                             "free in ovcExit (or in the destructor) everything the module "
                             "allocates or maps per vessel, and in its detach code what it "
                             "holds module-wide; module-wide data is built once");
  }
  // Each measure ended its figures with a semicolon; the last one goes before the closing remark
  // is added.
  figures.pop_back();
  Outcome o;
  o.notes.push_back(figures + " (halves of " + std::to_string(half) + " cycles)");
  return o;
}

// Parses the date, writes it again in the expected form and compares the two, which catches what
// sscanf lets through: doubled blanks, trailing text, odd padding. "Sep 23 2010" and "Sep 3 2010"
// pass. "Sep  3 2010", the way __DATE__ pads a one-digit day, is rebuilt as "Sep 03 2010" and so
// is refused.
bool valid_build_date(const char *date) {
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The null test must come first, as strlen may not be given a null pointer. The limit of 11 is
  // the length of a date with a two-digit day.
  if (!date || std::strlen(date) > 11) return false;
  // Three letters and the terminator fill mon exactly, so its size and the width in "%3s" belong
  // together.
  char mon[4] = {}, rebuilt[32];
  int day = 0, year = 0;
  if (std::sscanf(date, "%3s %d %d", mon, &day, &year) != 3) return false;
  // The length picks the form: at 11 characters the day is written with two digits, below that
  // without padding.
  std::snprintf(rebuilt, sizeof rebuilt, std::strlen(date) == 11 ? "%s %02d %d" : "%s %d %d", mon,
                day, year);
  bool month = false;
  for (const char *m : months) month = month || std::strcmp(m, mon) == 0;
  // The day is held to 1 to 31 whatever the month, so "Feb 31 2010" passes: the format is tested
  // here, not the calendar.
  return month && day >= 1 && day <= 31 && year >= 1000 && year <= 9999 &&
         std::strcmp(rebuilt, date) == 0;
}

std::string vec(VECTOR3 v) {
  return host::number(v.x) + " " + host::number(v.y) + " " + host::number(v.z);
}

// Everything a vessel's set-up handed the host, as text: two vessels of one class must agree.
std::string setup_print(const Vessel &v) {
  // The vessel's name stays out of the text on purpose: the vessels compared have different names,
  // and anything that rightly differs between them would make check_lifetime_order fail. A set-up
  // value added to the host's records is compared only once it is printed here too.
  const host::Setup &s = v.setup;
  std::string out = "size " + host::number(s.size) + " mass " + host::number(s.empty_mass) +
                    " cw " + host::number(s.cw[0]) + " " + host::number(s.cw[1]) + " " +
                    host::number(s.cw[2]) + " " + host::number(s.cw[3]) + " cs " +
                    vec(s.cross_sections) + " pmi " + vec(s.pmi) + " rotdrag " + vec(s.rot_drag) +
                    " cog " + host::number(s.cog_elev) + "\n";
  // Lists are printed in the order the host holds them, so the same points or thrusters defined in
  // another order count as a difference.
  for (const VECTOR3 &t : s.touchdown) out += "touchdown " + vec(t) + "\n";
  for (const host::Mesh &m : v.meshes)
    out += "mesh " + m.name + " " + vec(m.offset) + " " + std::to_string(m.visibility) + "\n";
  for (const host::Propellant &p : v.propellants)
    out += "propellant " + host::number(p.max_mass) + " " + host::number(p.efficiency) + "\n";
  for (const host::Thruster &t : v.thrusters)
    out += "thruster " + vec(t.spec->pos) + " " + vec(t.spec->dir) + " " +
           host::number(t.spec->max_thrust) + " " + std::to_string(t.spec->propellant) + " " +
           host::number(t.spec->isp) + "\n";
  for (const host::ThrusterGroup &g : v.groups) {
    out += "group " + std::to_string(g.type);
    for (int m : g.members) out += " " + std::to_string(m);
    out += "\n";
  }
  for (const host::Stream &st : v.streams)
    out += "stream " + std::to_string(st.kind) + " " + std::to_string(st.thruster) + "\n";
  // The initial state is printed and the current one is not, since the current one moves with the
  // frames.
  for (const host::Animation &a : v.animations)
    out += "animation " + host::number(a.initial_state) + " " +
           std::to_string(a.components.size()) + "\n";
  for (const host::AnimationComponent &c : v.components) {
    out += "component " + std::to_string(c.animation) + " " + std::to_string(c.type) + " " +
           std::to_string(c.mesh) + " " + std::to_string(c.parent) + " " + host::number(c.state0) +
           " " + host::number(c.state1) + " " + vec(c.ref) + " " + vec(c.axis) + " " +
           vec(c.shift) + " " + vec(c.scale) + " " + host::number(c.angle) + " groups";
    for (UINT g : c.groups) out += " " + std::to_string(g);
    out += "\n";
  }
  // Lights are compared by number alone.
  out += "lights " + std::to_string(v.lights.size()) + "\n";
  return out;
}

// The first line where two texts differ, as "A" / "B".
std::string first_difference(const std::string &a, const std::string &b) {
  // Finds the first differing character, then steps back to the start of its line. With "x 1", "y
  // 2" against "x 1", "y 3" the texts part at index 6; the newline before it is at 3, so the line
  // starts at 4 and the result is "y 2" against "y 3".
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // The search starts one before i because a[i] may itself be the newline that ends the line
  // wanted. Everything before i is equal in both texts, so the start found in a holds for b as
  // well.
  std::size_t start = a.rfind('\n', i == 0 ? 0 : i - 1);
  start = start == std::string::npos ? 0 : start + 1;
  // A text that ended before this line shows as "(nothing)". If no newline follows, the count
  // passed to substr is far too large, and substr stops at the end of the text.
  auto line = [&](const std::string &s) {
    if (start >= s.size()) return std::string("(nothing)");
    return "\"" + s.substr(start, s.find('\n', start) - start) + "\"";
  };
  return line(a) + " against " + line(b);
}

}  // namespace

// Works from the outside in: the library must be found, its export table must hold exactly the
// four names, and only then is a vessel created so that the date and version functions can be
// called. A later stage relies on the earlier ones having passed.
static Outcome check_exports(Context &c) {
  const std::string file = c.target.library.string();
  if (c.target.library.empty())
    return Outcome::failed("module \"" + c.target.module + "\" not found in Modules/",
                           "build the module into Modules/ of the installation");
  auto names = exported_symbols(c.target.library);
  if (!names)
    return Outcome::failed("cannot read the export table of " + file,
                           "build the module as a 64-bit ELF shared library or PE DLL");
  // The sets are compared in both directions; they are equal when neither a missing nor an extra
  // name turns up.
  const std::set<std::string> four = {"ovcInit", "ovcExit", "ModuleDate", "GetModuleVersion"};
  std::string missing, extra;
  for (const std::string &n : four)
    if (!names->count(n)) missing += " " + n;
  for (const std::string &n : *names)
    if (!four.count(n)) extra += " " + n;
  if (!missing.empty() || !extra.empty())
    return Outcome::failed(
        (missing.empty() ? "" : "missing exports:" + missing + (extra.empty() ? "" : "; ")) +
            (extra.empty() ? "" : "exports more than the four entry points:" + extra),
        "export exactly ovcInit, ovcExit, ModuleDate and GetModuleVersion with C linkage: "
        "build with hidden visibility and a linker version script");

  auto world = make_world(c);
  world->add_vessel(kSubject, c.target.class_name);
  const host::Module *module = nullptr;
  for (const host::Module *m : world->modules())
    if (m->name == c.target.module) module = m;
  if (!module) return Outcome::failed("the class did not load its module", "check its class file");
  const char *date = module->ModuleDate();
  // A null date is refused by valid_build_date and spelled out in the message, since a std::string
  // may not be built from a null pointer. Past this point date can be used as text.
  if (!valid_build_date(date))
    return Outcome::failed(std::string("ModuleDate returns \"") + (date ? date : "(null)") +
                               "\", not a date such as \"Sep 23 2010\"",
                           "return the build date as a three-letter English month, the day and "
                           "the four-digit year, separated by single blanks");
  int first = module->GetModuleVersion();
  // The counter is read after the first call, which may use Date2Int to work the version out. The
  // three calls that follow must leave it where it is.
  int calls = world->date2int_calls();
  for (int i = 0; i < 3; ++i) {
    int again = module->GetModuleVersion();
    if (again != first)
      return Outcome::failed(
          "GetModuleVersion returned " + std::to_string(first) + ", then " + std::to_string(again),
          "compute the version once (Date2Int of the interface's date) and "
          "return the cached value");
  }
  if (world->date2int_calls() != calls)
    return Outcome::failed("GetModuleVersion calls Date2Int on every call",
                           "cache the version module-wide on the first call");
  Outcome o;
  o.notes.push_back(std::string("ModuleDate \"") + date + "\", version " + std::to_string(first));
  return o;
}

// Takes one vessel through set-up, frames, HUD and save, then adds a second and a third beside it
// and compares the set-up of all three. The order matters: the later vessels are set up after the
// first has flown, so whatever its flight left behind in module-wide data can show as a
// difference.
static Outcome check_lifetime_order(Context &c) {
  auto world = make_world(c, true);
  const Vessel &first = world->add_vessel(kSubject, c.target.class_name);
  // The text is taken before the first frame, because it reads the vessel's live record and a
  // frame may change, for one, which meshes are shown. The other two vessels are printed before
  // their first frame as well.
  const std::string first_setup = setup_print(first);
  const auto &calls = first.journal.all();
  // The first entry of the journal decides: ovcInit ends the loop, and another call in its place
  // fails the check. An empty journal passes.
  for (const host::Call &call : calls) {
    if (call.op == "ovcInit") break;
    return Outcome::failed(
        "the vessel's constructor calls " + call.text() + " before clbkClassSetup",
        "construct only the base with the vessel handle and flight model; "
        "give every field its first value in clbkClassSetup");
  }
  for (int i = 0; i < 3; ++i) world->step(0.1);
  world->draw_hud(first, 1280, 1024);
  world->save_vessel_lines(first);
  if (Outcome o = fail_on_diagnostics(*world,
                                      "driven from a scenario (set-up, state, creation, "
                                      "frames, HUD, save)");
      o.status != Status::Passed)
    return o;

  // A second vessel from a scenario and a third as a released craft must be set up alike.
  const Vessel &second = world->add_vessel(std::string(kSubject) + "-2", c.target.class_name);
  const std::string second_setup = setup_print(second);
  // The third vessel starts from the status the first has in flight, as a released craft would.
  VESSELSTATUS vs{};
  first.object->GetStatus(vs);
  const Vessel *third = world->create_vessel(std::string(kSubject) + "-3", c.target.class_name, vs);
  if (!third)
    return Outcome::failed(
        "the host could not create a vessel of the class in flight "
        "(" +
            diagnostics_text(*world) + ")",
        "see the diagnostic");
  if (second.object == first.object || third->object == first.object)
    return Outcome::failed("ovcInit returned the same object for two vessels",
                           "allocate one object per call of ovcInit");
  // The ampersand belongs to each name alone: a and b refer to the texts above, while d holds a
  // text of its own.
  const std::string &a = first_setup, &b = second_setup, d = setup_print(*third);
  if (a != b)
    return Outcome::failed(
        "the second vessel's set-up differs from the first's: " + first_difference(a, b),
        "build module-wide records once and unchanged; take nothing over "
        "from an earlier vessel");
  if (a != d)
    return Outcome::failed(
        "a vessel created in flight is set up differently: " + first_difference(a, d),
        "do the whole set-up in clbkClassSetup, whatever the vessel's origin");
  // One frame runs with all three vessels before the removal and one after it, so a vessel that
  // frees something the others still use can show up in the last frame. The reference second may
  // not be used once remove_vessel has returned.
  for (int i = 0; i < 3; ++i) world->step(0.1);
  world->remove_vessel(second);
  world->step(0.1);
  return fail_on_diagnostics(*world, "with three vessels of the class, one of them removed");
}

// Repeats a vessel's life within one world, so the figures describe the vessel's share and not
// that of building a world, which check_load_unload covers.
static Outcome check_create_destroy(Context &c) {
  auto world = make_world(c);
  // A cycle has to end with an empty world. The loop removes every vessel, so one that the class
  // itself created during the frame does not pile up and pass for a leak.
  auto cycle = [&] {
    world->add_vessel(kSubject, c.target.class_name);
    world->step(0.1);
    while (!world->vessels().empty()) world->remove_vessel(*world->vessels().back());
  };
  // At strictness 1 this gives 200 cycles, two halves of 100. The 100 of warm-up passed below
  // appears again in the message's total, so the two must change together.
  const int cycles = 200 * c.settings.strictness;
  Outcome o = measure_growth(100, cycles, cycle, "create and destroy");
  // Diagnostics take precedence: if there are some, they are returned and the result of the
  // measurement is dropped.
  if (Outcome d = fail_on_diagnostics(
          *world, "over " + std::to_string(cycles + 100) + " vessels created and destroyed");
      d.status != Status::Passed)
    return d;
  return o;
}

// Each cycle builds a whole world, flies one frame and tears the world down, then asks the
// platform whether the library is still in the process.
static Outcome check_load_unload(Context &c) {
  // This counts over the warm-up as well as the measured cycles, which is why the message sets it
  // against cycles + warmup.
  int stayed = 0;
  auto cycle = [&] {
    {
      // The inner block ends the world's life before library_loaded is asked; with the world still
      // alive the module would be in use and the answer meaningless.
      auto world = make_world(c);
      world->add_vessel(kSubject, c.target.class_name);
      world->step(0.1);
      // A cycle returns nothing and measure_growth catches nothing, so the exception is what stops
      // the run at the first cycle with diagnostics; it leaves this check as well.
      if (!world->diagnostics().empty())
        throw std::runtime_error("diagnostics: " + diagnostics_text(*world));
    }
    // The world has unloaded the module: it must be gone from the process.
    if (host::platform::library_loaded(c.target.library)) ++stayed;
  };
  const int warmup = 5, cycles = 20 * c.settings.strictness;
  // The result is held back until stayed has been looked at: a library that never leaves would
  // also distort the memory figures, so that failure is reported first.
  Outcome o = measure_growth(warmup, cycles, cycle, "load and unload");
  if (stayed)
    return Outcome::failed("the library stayed loaded after " + std::to_string(stayed) + " of " +
                               std::to_string(cycles + warmup) + " unloads",
                           "do not load the module from itself, and build without symbols "
                           "that pin a library (inline function statics of unique linkage: "
                           "use -fno-gnu-unique)");
  return o;
}

// Collects the faults of a vessel's set-up instead of stopping at the first, so one run shows
// several of them.
static Outcome check_setup(Context &c) {
  auto world = make_world(c);
  const Vessel &v = world->add_vessel(kSubject, c.target.class_name);
  world->step(0.1);  // some values are the first frame's to give
  std::vector<std::string> faults;
  // isfinite is needed beside the comparison because infinity is greater than 0; NaN is refused by
  // either.
  auto positive = [&](const char *what, double x) {
    if (!(std::isfinite(x) && x > 0)) faults.push_back(std::string(what) + " " + host::number(x));
  };
  auto not_negative = [&](const char *what, double x) {
    if (!(std::isfinite(x) && x >= 0)) faults.push_back(std::string(what) + " " + host::number(x));
  };
  const host::Setup &s = v.setup;
  if (!s.empty_mass_set) faults.push_back("no empty mass set");
  positive("empty mass", s.empty_mass);
  positive("size", s.size);
  for (double x : {s.pmi.x, s.pmi.y, s.pmi.z}) positive("principal moment of inertia", x);
  for (double x : {s.cross_sections.x, s.cross_sections.y, s.cross_sections.z})
    positive("cross section", x);
  for (double x : s.cw) not_negative("drag coefficient", x);
  for (double x : {s.rot_drag.x, s.rot_drag.y, s.rot_drag.z}) not_negative("rotation drag", x);
  for (std::size_t i = 0; i < v.meshes.size(); ++i)
    if (!v.meshes[i].found)
      faults.push_back("mesh " + std::to_string(i) + " \"Meshes/" + v.meshes[i].name +
                       ".msh\" missing or unreadable");
  // Mesh numbers start at 0, so with two meshes 0 and 1 are valid and 2 is a fault. The continue
  // is essential: the lines after it index the mesh list with that number.
  for (std::size_t i = 0; i < v.components.size(); ++i) {
    const host::AnimationComponent &comp = v.components[i];
    if (comp.mesh >= v.meshes.size()) {
      faults.push_back("animation component " + std::to_string(i) + " on mesh " +
                       std::to_string(comp.mesh) + ", which does not exist");
      continue;
    }
    const host::Mesh &mesh = v.meshes[comp.mesh];
    // Groups are tested against meshes that were read. One that was not already has its own fault
    // above, and reporting each group as well would bury it.
    for (UINT g : comp.groups)
      if (mesh.found && g >= mesh.groups.size())
        faults.push_back("animation component " + std::to_string(i) + " moves group " +
                         std::to_string(g) + " of \"" + mesh.name + "\", which has " +
                         host::counted(mesh.groups.size(), "group"));
  }
  for (const host::Propellant &p : v.propellants) not_negative("propellant capacity", p.max_mass);
  // A negative propellant number stands for a thruster without a resource. The specific impulse
  // must be positive only where there is thrust, so a thruster of thrust 0 may leave it at 0.
  for (std::size_t i = 0; i < v.thrusters.size(); ++i) {
    const host::Thruster &t = v.thrusters[i];
    if (t.spec->propellant < 0)
      faults.push_back("thruster " + std::to_string(i) + " has no propellant resource");
    not_negative("maximum thrust", t.spec->max_thrust);
    if (t.spec->max_thrust > 0) positive("specific impulse", t.spec->isp);
  }
  for (std::size_t i = 0; i < v.groups.size(); ++i)
    if (v.groups[i].members.empty())
      faults.push_back("thruster group " + std::to_string(i) + " (type " +
                       std::to_string(v.groups[i].type) + ") has no thrusters");
  if (!faults.empty()) {
    // Four faults at most are spelled out. With six, the text holds the first four and ends in
    // "and 2 more".
    std::string text = faults.front();
    for (std::size_t i = 1; i < faults.size() && i < 4; ++i) text += "; " + faults[i];
    if (faults.size() > 4) text += "; and " + std::to_string(faults.size() - 4) + " more";
    return Outcome::failed("set-up: " + text,
                           "give the values the vessel needs in clbkClassSetup: meshes under "
                           "Meshes/, groups the mesh has, a resource per thruster, positive "
                           "masses, sizes and inertia");
  }
  // The counts are appended whatever the outcome, so a failure from the diagnostics carries them
  // too.
  Outcome o = fail_on_diagnostics(*world, "during set-up");
  o.notes.push_back(host::counted(v.meshes.size(), "mesh", "meshes") + ", " +
                    host::counted(v.thrusters.size(), "thruster") + " in " +
                    host::counted(v.groups.size(), "group") + ", " +
                    host::counted(v.animations.size(), "animation") + " of " +
                    host::counted(v.components.size(), "component"));
  return o;
}

const CheckRegistration kExports{
    10,
    {"exports", "exactly the four entry points, the build date's format, a stable version",
     check_exports}};
const CheckRegistration kLifetimeOrder{
    20,
    {"lifetime_order",
     "callbacks in the simulator's order, no constructor logic, equal set-up for every vessel",
     check_lifetime_order}};
// The thousand in the text is the measured part at strictness 5, 200 * 5 cycles, with the warm-up
// on top.
const CheckRegistration kCreateDestroy{
    30,
    {"create_destroy",
     "vessels created and destroyed a thousand times: heap, mapped and resident memory and "
     "open files that grow with every cycle after a warm-up fail, as do diagnostics",
     check_create_destroy}};
// The hundred is likewise 20 * 5 measured cycles, at strictness 5.
const CheckRegistration kLoadUnload{
    40,
    {"load_unload",
     "the module loaded and unloaded a hundred times: unloaded each time; heap, mapped and "
     "resident memory and open files that grow with every cycle after a warm-up fail",
     check_load_unload}};
const CheckRegistration kSetup{
    50,
    {"setup",
     "meshes read, animations on groups their mesh has, thrusters with resources, positive "
     "masses and sizes",
     check_setup}};

}  // namespace vk::validate
