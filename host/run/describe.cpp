// `list` and `describe`: the installation and its vessel classes, found out by flying them.
#include "host/run/describe.h"
#include "host/world/numbers.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "host/physics/published_bodies.h"
#include "host/run/mission.h"
#include "host/run/script.h"
#include "host/run/timeline.h"
#include "host/world/host_lines.h"

namespace vk::host {

namespace {

// The keys that keys_json tries, in the order they are listed. With and without Shift that makes
// 72 presses.
constexpr const char *kKeyNames = "1234567890QWERTYUIOPASDFGHJKLZXCVBNM";
constexpr double kFrame = 0.1;  // the scratch world's frame length, s

// Whether a saved line starts with one of the host's keywords. The keyword must end there or be
// followed by a blank: RPOS would match "RPOS 1 2 3" but not "RPOSX 1".
bool host_line(const std::string &line) {
  for (const char *key : kHostLines) {
    std::size_t n = std::char_traits<char>::length(key);
    if (line.compare(0, n, key) == 0 && (line.size() == n || line[n] == ' ')) return true;
  }
  return false;
}

// The name a scratch vessel of a class gets: the class's last path part.
std::string scratch_name(const std::string &class_name) {
  // "Demo/Probe" gives "Probe"; a class without a folder keeps its whole name.
  std::size_t slash = class_name.rfind('/');
  return slash == std::string::npos ? class_name : class_name.substr(slash + 1);
}

// The format must take exactly one double. The result is cut at 63 characters.
std::string fmt(const char *format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The module file's name relative to the installation, without its folder.
Json module_json(const Module *m) {
  // Null stands for a vessel without a module, and the text forms test for it before reading a
  // name.
  if (!m) return nullptr;
  // The date and version functions may be absent from a module, and are then given as "" and 0.
  return Json{{"name", m->name},
              {"date", m->ModuleDate ? m->ModuleDate() : ""},
              {"version", m->GetModuleVersion ? m->GetModuleVersion() : 0}};
}

// What a vessel shows that a key may change: animation states, lights, streams.
struct Observed {
  // Kept by position, so that two observations of the same class can be compared index by index.
  std::vector<double> animations;
  std::vector<bool> lights, streams;
  std::vector<std::pair<std::string, std::string>> vessels;  // name, class
};

// Copies the values out, so the result stays valid after the world is gone: keys_json keeps its
// control that way.
Observed observe(const World &world, const Vessel &v) {
  Observed o;
  for (const Animation &a : v.animations) o.animations.push_back(a.state);
  for (const SpotLight &l : v.lights) o.lights.push_back(l.active);
  // A stream shows its thruster's output (the world tracks it only for a listener).
  for (const Stream &s : v.streams) {
    bool flowing = false;
    // A stream without a thruster, or of another kind than exhaust, counts as not flowing. A
    // thruster must be both open and fed.
    if (s.kind == Stream::Exhaust && s.thruster >= 0) {
      const Thruster &t = v.thrusters[static_cast<std::size_t>(s.thruster)];
      flowing = t.level > 0 && v.fed(t);
    }
    o.streams.push_back(flowing);
  }
  // The vessel itself is left out, so what remains are the others in its world, among them what it
  // has released.
  for (const Vessel *other : world.vessels())
    if (other != &v) o.vessels.emplace_back(other->name, other->class_name);
  return o;
}

// A fresh scratch world with one vessel of the class, one frame flown.
struct Scratch {
  explicit Scratch(const WorldOptions &options, const std::string &class_name)
      : world(options), vessel(world.add_vessel(scratch_name(class_name), class_name)) {
    world.step(kFrame);
  }
  // The world must be declared before the vessel: members are initialized in this order, and the
  // reference points to a vessel that the world creates and owns.
  World world;
  const Vessel &vessel;
};

WorldOptions scratch_options(const WorldOptions &options) {
  WorldOptions o = options;
  o.journal = false;
  o.motion = false;  // the vessel stays where it is made: only its own doing shows
  return o;
}

// What pressing the key did, against a world where it was not pressed.
Json key_effect(const World &world, const Vessel &v, const Observed &before,
                const Observed &control) {
  // Animations, lights and streams are compared with the control, not with the state before the
  // press. An animation that runs by itself has moved equally far in both and is not put down to
  // the key.
  Observed after = observe(world, v);
  Json moves = Json::array(), lights = Json::array(), streams = Json::array();
  // Stops at the shorter list, as an index present in one world only has nothing to be compared
  // with.
  for (std::size_t a = 0; a < after.animations.size() && a < control.animations.size(); ++a)
    if (after.animations[a] != control.animations[a])
      moves.push_back({{"animation", a}, {"groups", animation_groups(v, a)}});
  for (std::size_t i = 0; i < after.lights.size() && i < control.lights.size(); ++i)
    if (after.lights[i] != control.lights[i])
      lights.push_back({{"light", i}, {"on", static_cast<bool>(after.lights[i])}});
  for (std::size_t i = 0; i < after.streams.size() && i < control.streams.size(); ++i)
    if (after.streams[i] != control.streams[i])
      streams.push_back({{"stream", i}, {"on", static_cast<bool>(after.streams[i])}});
  Json released = Json::array();
  for (const auto &[name, cls] : after.vessels) {
    bool known = false;
    // Released vessels are told by name: one that was not there before the press is new.
    for (const auto &b : before.vessels) known = known || b.first == name;
    if (!known) {
      // A name made of the releaser's own is given as that rule.
      std::string rule = name;
      // A vessel "Probe" that releases "Probe-Lander" gives the rule "NAME-Lander". Only the first
      // occurrence is replaced, and a name without the releaser's own stays as it is.
      std::size_t at = rule.find(v.name);
      if (at != std::string::npos) rule.replace(at, v.name.size(), "NAME");
      released.push_back({{"name", name}, {"name_rule", rule}, {"class", cls}});
    }
  }
  return Json{
      {"animations", moves}, {"lights", lights}, {"streams", streams}, {"released", released}};
}

// Finds out what the keys do by pressing them, in a new world per key and Shift state. No effect
// of an earlier key can then show up in a later one.
Json keys_json(const WorldOptions &options, const std::string &class_name) {
  Observed control;
  {
    // The control flies the same frames as a key's world: one in the constructor and two here, 0.3
    // s in all. The two counts must stay equal, or animations running by themselves would look
    // like effects of a key.
    Scratch s(options, class_name);
    s.world.step(kFrame);
    s.world.step(kFrame);
    control = observe(s.world, s.vessel);
  }
  Json keys = Json::array();
  for (const char *k = kKeyNames; *k; ++k) {
    for (bool shift : {false, true}) {
      Scratch s(options, class_name);
      DWORD code = 0;
      KeyMods mods;
      parse_key(std::string(1, *k), code, mods);
      // Set after parse_key, which fills in code and mods from the bare character.
      mods.shift = shift;
      Observed before = observe(s.world, s.vessel);
      // A key the vessel does not consume gets no entry at all, unlike one that is consumed
      // without a visible effect.
      if (!s.world.press_key(s.vessel, code, mods)) continue;
      // Two frames give the press time to show in the animations and streams before they are
      // compared.
      s.world.step(kFrame);
      s.world.step(kFrame);
      Json key = {{"key", std::string(shift ? "shift+" : "") + *k}};
      // Merges the four lists of effects into the entry that already holds the key's name.
      key.update(key_effect(s.world, s.vessel, before, control));
      keys.push_back(key);
    }
  }
  return keys;
}

// The separator goes in once out has text, so there is none before the first item.
std::string join(const std::vector<std::string> &items, const char *separator = ", ") {
  std::string out;
  for (const std::string &s : items) out += (out.empty() ? "" : separator) + s;
  return out;
}

// Scenarios/ of every root, recursively, in name order.
Json scenarios_json(const WorldOptions &options) {
  // Pairs of a file name relative to Scenarios/ and its description. When two roots hold the same
  // name, the earlier root's file is the one listed.
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto &root : options.roots) {
    std::filesystem::path dir = root / "Scenarios";
    // With an error code the walk does not throw: a root without the folder is skipped, and an
    // error on the way ends that root's walk.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() != ".scn" || !it->is_regular_file(ec)) continue;
      // Written with forward slashes on all platforms, so names compare and sort alike.
      std::string name = it->path().lexically_relative(dir).generic_string();
      bool known = false;
      for (const auto &f : found) known = known || f.first == name;
      if (known) continue;
      // The description's first sentence says what the scenario is.
      std::ifstream in(it->path());
      std::string line, text;
      bool in_desc = false;
      // Lines before BEGIN_DESC are ignored, and those after it are joined with blanks. A sentence
      // ending at a line's end is therefore recognized once the next line has been added; reading
      // stops there or at END_DESC.
      while (std::getline(in, line)) {
        if (line.rfind("BEGIN_DESC", 0) == 0)
          in_desc = true;
        else if (line.rfind("END_DESC", 0) == 0 || (in_desc && text.find(". ") != text.npos))
          break;
        else if (in_desc)
          text += (text.empty() ? "" : " ") + line;
      }
      std::size_t stop = text.find(". ");
      // Keeps the full stop but not the blank: in "Launch. Then orbit." stop is 6 and the first 7
      // characters give "Launch.". Without a ". " the whole text is taken.
      found.emplace_back(name, stop == std::string::npos ? text : text.substr(0, stop + 1));
    }
  }
  std::sort(found.begin(), found.end());
  Json out = Json::array();
  for (const auto &[name, first] : found) out.push_back({{"file", name}, {"description", first}});
  return out;
}

}  // namespace

// Creates one vessel of each class in a single scratch world, to learn its module or why it cannot
// be made.
Json list_installation(const WorldOptions &base) {
  WorldOptions options = scratch_options(base);
  // Filled in here because scenarios_json walks these roots and the result lists them; an empty
  // list would show no scenarios.
  if (options.roots.empty()) options.roots = default_roots();
  Json classes = Json::array(), bodies = Json::array();
  World world(options);
  // Numbers the vessels so that their names differ in the shared world. A class that fails uses up
  // its number too.
  int n = 0;
  for (const std::string &name : world.class_names()) {
    Json c = {{"class", name}};
    try {
      const Vessel &v = world.add_vessel("list-" + std::to_string(++n), name);
      c["module"] = module_json(v.module);
    } catch (const InputError &e) {
      // A class that cannot be created is listed with its error in place of a module, and the
      // others are still tried.
      c["error"] = e.what();
    }
    classes.push_back(c);
  }
  // Absent things are given as plain values rather than left out: "" for no parent or ephemeris,
  // and 0 for the J2 radius when there is no J2.
  for (const Body *b : world.bodies())
    bodies.push_back({{"name", b->name},
                      {"mass", b->mass},
                      {"radius", b->radius},
                      {"rotation_period", b->rotation_period},
                      {"parent", b->parent ? b->parent->name : ""},
                      {"j2", b->j2},
                      {"j2_radius", b->j2 != 0 ? b->j2_radius : 0.0},
                      {"ephemeris", b->source == Source::None ? "" : source_name(b->source)},
                      {"atmosphere", b->atmosphere.model_name()}});
  Json roots = Json::array();
  for (const auto &r : options.roots) roots.push_back(r.string());
  Json demo = Json::array();
  for (const MissionEntry &m : missions())
    demo.push_back({{"title", m.title}, {"scenario", m.scenario()}, {"script", m.script()}});
  return Json{{"roots", roots},
              {"classes", classes},
              {"bodies", bodies},
              {"demo_missions", demo},
              {"scenarios", scenarios_json(options)}};
}

// Built from the Json of list_installation alone, without a world, so it depends on the keys
// written there.
std::string list_text(const Json &list) {
  std::string out = "Installation: " + join(list["roots"].get<std::vector<std::string>>()) +
                    "\n\nVessel classes (the class path a scenario's \"NAME:CLASS\" line takes):\n";
  for (const Json &c : list["classes"]) {
    char line[256];
    // The error is tested first, since an entry that has one carries no module to look at.
    std::string what = c.contains("error") ? "cannot be created: " + c["error"].get<std::string>()
                       : c["module"].is_null()
                           ? std::string("module-less (class file only)")
                           : "module " + c["module"]["name"].get<std::string>() + ", " +
                                 c["module"]["date"].get<std::string>() + ", version " +
                                 std::to_string(c["module"]["version"].get<int>());
    std::snprintf(line, sizeof line, "  %-24s %s\n", c["class"].get<std::string>().c_str(),
                  what.c_str());
    out += line;
  }
  out += "\nBodies:\n";
  for (const Json &b : list["bodies"]) {
    char line[256];
    const std::string parent = b["parent"].get<std::string>();
    const std::string source = b.value("ephemeris", "");
    // The ephemeris goes before the parent: a body that has both is shown as placed by the
    // ephemeris.
    const std::string kind = !source.empty()   ? ", from the ephemeris (" + source + ")"
                             : !parent.empty() ? ", circular orbit about " + parent
                                               : ", fixed";
    // Stays empty for a body without J2, so the line below can print it in either case. Radii are
    // held in metres and shown in km.
    char j2[96] = "";
    if (b["j2"].get<double>() != 0)
      std::snprintf(j2, sizeof j2, ", J2 %.6g at %.3f km", b["j2"].get<double>(),
                    b["j2_radius"].get<double>() / 1000);
    std::snprintf(line, sizeof line, "  %-10s radius %.1f km, mass %.4g kg%s%s%s\n",
                  b["name"].get<std::string>().c_str(), b["radius"].get<double>() / 1000,
                  b["mass"].get<double>(), kind.c_str(),
                  b["atmosphere"].get<std::string>() != "None" ? ", atmosphere" : "", j2);
    out += line;
  }
  out += "\nDemo missions (vesselhost demo flies them all):\n";
  for (const Json &m : list["demo_missions"]) {
    char line[512];
    std::snprintf(line, sizeof line, "  %-26s %s, with %s\n", m["title"].get<std::string>().c_str(),
                  m["scenario"].get<std::string>().c_str(), m["script"].get<std::string>().c_str());
    out += line;
  }
  out += "\nScenarios (under Scenarios/):\n";
  for (const Json &s : list["scenarios"]) {
    char line[512];
    std::snprintf(line, sizeof line, "  %-26s %s\n", s["file"].get<std::string>().c_str(),
                  s["description"].get<std::string>().c_str());
    out += line;
  }
  return out;
}

// Describes a class from a live vessel one frame old, then from the key trials. The class name is
// passed on as given, while the scratch vessel is named after its last part.
Json describe_class(const WorldOptions &base, const std::string &class_name) {
  WorldOptions options = scratch_options(base);
  if (options.roots.empty()) options.roots = default_roots();
  // The block below copies what it needs into d, so its world is gone before keys_json starts
  // making its own.
  Json d;
  {
    Scratch s(options, class_name);
    const Vessel &v = s.vessel;
    d["class"] = v.class_name;
    d["module"] = module_json(v.module);
    double propellant = 0;
    // The sum of what the tanks can hold, not of what is in them, so that "full" below is the mass
    // with full tanks whatever the vessel starts with.
    for (const Propellant &p : v.propellants) propellant += p.max_mass;
    d["mass"] = {{"empty", v.setup.empty_mass},
                 {"propellant", propellant},
                 {"full", v.setup.empty_mass + propellant}};
    d["size"] = v.setup.size;
    Json meshes = Json::array();
    for (const Mesh &m : v.meshes)
      meshes.push_back({{"name", m.name}, {"groups", m.groups.size()}, {"found", m.found}});
    d["meshes"] = meshes;
    Json props = Json::array();
    for (const Propellant &p : v.propellants)
      props.push_back({{"max_mass", p.max_mass}, {"efficiency", p.efficiency}});
    d["propellant"] = props;
    d["thrusters"] = v.thrusters.size();
    Json groups = Json::array();
    for (const ThrusterGroup &g : v.groups) {
      // Thrust is summed over the group's thrusters, while isp is taken from the last of them. A
      // group without members gives 0 for both.
      double thrust = 0, isp = 0;
      for (int t : g.members) {
        thrust += v.thrusters[t].spec->max_thrust;
        isp = v.thrusters[t].spec->isp;
      }
      groups.push_back({{"type", static_cast<int>(g.type)},
                        {"name", group_meaning(g.type)},
                        {"thrusters", g.members.size()},
                        {"thrust", thrust},
                        {"isp", isp}});
    }
    d["thruster_groups"] = groups;
    Json anims = Json::array();
    // The index is kept with the entry because the timeline and the key effects name animations by
    // it.
    for (std::size_t a = 0; a < v.animations.size(); ++a)
      anims.push_back({{"animation", a},
                       {"initial_state", v.animations[a].initial_state},
                       {"components", v.animations[a].components.size()},
                       {"groups", animation_groups(v, a)}});
    d["animations"] = anims;
    d["lights"] = v.lights.size();
    d["streams"] = v.streams.size();
    Json hud = Json::array();
    // The rows depend on the screen size given here, which the heading in describe_text repeats;
    // change both together.
    for (const HudText &t : s.world.draw_hud(v, 1280, 1024)) hud.push_back(t.text);
    d["hud"] = hud;
    Json lines = Json::array();
    // Saves the vessel as a scenario would and drops the lines that start with a host keyword.
    // What is left is what the class writes itself.
    for (const std::string &l : s.world.save_vessel_lines(v))
      if (!host_line(l)) lines.push_back(l);
    d["scenario_lines"] = lines;
  }
  // Done outside the block, as it needs nothing of the vessel described above.
  d["keys"] = keys_json(options, class_name);
  d["host_lines"] = {{"written", kHostLines}, {"read_in_place_of_rpos_rvel", kHostStateForms}};
  return d;
}

// Reads back the keys that describe_class sets, so a key renamed or dropped there must be changed
// here too. Empty lists print "none" to keep their headings from standing bare.
std::string describe_text(const Json &d) {
  std::string out = "Class " + d["class"].get<std::string>() + "\n";
  const Json &m = d["module"];
  out += m.is_null()
             ? "  module-less: made from its class file\n"
             : "  module " + m["name"].get<std::string>() + ", " + m["date"].get<std::string>() +
                   ", version " + std::to_string(m["version"].get<int>()) + "\n";
  out += "  mass " + fmt("%.6g", d["mass"]["empty"].get<double>()) + " kg empty, " +
         fmt("%.6g", d["mass"]["full"].get<double>()) + " kg with full tanks; size " +
         fmt("%.6g", d["size"].get<double>()) + " m\n";
  out += "\nMeshes:\n";
  for (const Json &mesh : d["meshes"])
    out += "  " + mesh["name"].get<std::string>() + " (" +
           std::to_string(mesh["groups"].get<int>()) + " groups" +
           (mesh["found"].get<bool>() ? "" : ", file not found") + ")\n";
  if (d["meshes"].empty()) out += "  none\n";
  out += "\nPropellant resources:\n";
  // The position in the list is the resource's number on a PRPLEVEL line, so the order must stay
  // that of the vessel's propellants.
  for (std::size_t i = 0; i < d["propellant"].size(); ++i)
    out += "  " + std::to_string(i) + ": " +
           fmt("%.6g", d["propellant"][i]["max_mass"].get<double>()) + " kg (PRPLEVEL " +
           std::to_string(i) + ":1 is full)\n";
  if (d["propellant"].empty()) out += "  none\n";
  out += "\nThruster groups (" + counted(d["thrusters"].get<std::size_t>(), "thruster") +
         "; a script's \"thrust VESSEL GROUP LEVEL\" takes the name or type number):\n";
  for (const Json &g : d["thruster_groups"]) {
    // The columns are padded to fixed widths, so that type, name and thruster count line up from
    // group to group.
    char line[256];
    std::snprintf(line, sizeof line, "  %-2d %-22s %12s, %.6g N in all, Isp %.6g m/s\n",
                  g["type"].get<int>(), g["name"].get<std::string>().c_str(),
                  counted(g["thrusters"].get<std::size_t>(), "thruster").c_str(),
                  g["thrust"].get<double>(), g["isp"].get<double>());
    out += line;
  }
  if (d["thruster_groups"].empty()) out += "  none\n";
  out += "\nAnimations (as the timeline names them):\n";
  for (const Json &a : d["animations"])
    out += "  animation " + std::to_string(a["animation"].get<int>()) + " (" +
           a["groups"].get<std::string>() + "), starts at " +
           fmt("%.4g", a["initial_state"].get<double>()) + ", " +
           std::to_string(a["components"].get<int>()) + " components\n";
  if (d["animations"].empty()) out += "  none\n";
  out += "\nLights: " + std::to_string(d["lights"].get<int>()) +
         "; particle streams: " + std::to_string(d["streams"].get<int>()) + "\n";
  out +=
      "\nKeys it consumes (each pressed in a fresh vessel; every other letter and digit, with "
      "and without Shift, it leaves alone):\n";
  for (const Json &k : d["keys"]) {
    // Phrases are gathered first and joined afterwards, so one key with several effects stays on
    // one line, releases in front.
    std::vector<std::string> did;
    for (const Json &r : k["released"])
      did.push_back("releases " + r["class"].get<std::string>() + " as \"" +
                    r["name_rule"].get<std::string>() + "\"");
    for (const Json &a : k["animations"])
      did.push_back("moves animation " + std::to_string(a["animation"].get<int>()) + " (" +
                    a["groups"].get<std::string>() + ")");
    for (const Json &l : k["lights"])
      did.push_back("switches light " + std::to_string(l["light"].get<int>()) +
                    (l["on"].get<bool>() ? " on" : " off"));
    for (const Json &s : k["streams"])
      did.push_back("switches stream " + std::to_string(s["stream"].get<int>()) +
                    (s["on"].get<bool>() ? " on" : " off"));
    // An empty list means that the vessel took the key but nothing observed differed from the
    // control two frames later. The effect may come later or lie outside what observe() looks at.
    out += "  " + k["key"].get<std::string>() + ": " +
           (did.empty() ? std::string("consumed; nothing changes at once") : join(did, "; ")) +
           "\n";
  }
  if (d["keys"].empty()) out += "  none\n";
  const Json &host = d["host_lines"];
  out += "\nThe host's own lines (docs/scenario-format.md): " +
         join(host["written"].get<std::vector<std::string>>()) +
         "; read in place of RPOS and RVEL: " +
         join(host["read_in_place_of_rpos_rvel"].get<std::vector<std::string>>()) + "\n";
  out += "\nScenario lines it writes after the host's own (as a new vessel):\n";
  // These lines come from the same new vessel, so their values are those it starts with, after one
  // frame.
  for (const Json &l : d["scenario_lines"]) out += "  " + l.get<std::string>() + "\n";
  if (d["scenario_lines"].empty()) out += "  none\n";
  out += "\nHUD rows (a new vessel, drawn at 1280x1024):\n";
  for (const Json &h : d["hud"]) out += "  " + h.get<std::string>() + "\n";
  if (d["hud"].empty()) out += "  none\n";
  return out;
}

}  // namespace vk::host
