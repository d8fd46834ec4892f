// Scenario files: the ships block handed to the vessels, the host's own vessel lines, and
// writing a whole world back.
#include <cmath>
#include <cstring>
#include <sstream>

#include "host/base/files.h"
#include "host/base/words.h"
#include "host/physics/elements.h"
#include "host/physics/flight.h"
#include "host/world/host_lines.h"
#include "host/world/journaling.h"
#include "host/world/nearest.h"
#include "host/world/numbers.h"

namespace vk::host {

namespace {

// Matches without regard to case, and only when a space, a tab or the end of the line follows the
// word, so "POSITION 1 2" is not taken for POS. On success `rest` holds the trimmed remainder,
// empty for a bare key; on failure it is left alone, so callers can try one key after another with
// the same string.
bool starts_with_word(const std::string &line, const char *word, std::string &rest) {
  std::size_t n = std::strlen(word);
  if (line.size() < n || strncasecmp(line.c_str(), word, n) != 0) return false;
  if (line.size() > n && line[n] != ' ' && line[n] != '\t') return false;
  rest = trim(line.substr(n));
  return true;
}

// Exactly `count` numbers and nothing else.
bool numbers(const std::string &text, double *out, int count) {
  // next_word shortens this view as it goes, so the loop and the final check walk the text once.
  // On failure the numbers before the bad one have already been stored, so callers must not use
  // `out` after false.
  std::string_view rest = text;
  for (int i = 0; i < count; ++i)
    if (!finite_number(next_word(rest), out[i])) return false;
  // A word left over fails the whole line: "1 2 3 4" is refused where three numbers are asked for.
  return next_word(rest).empty();
}

std::string vec(VECTOR3 v) {
  return number(v.x) + " " + number(v.y) + " " + number(v.z);
}
std::string deg(VECTOR3 v) {
  return number(v.x / kRadPerDeg) + " " + number(v.y / kRadPerDeg) + " " + number(v.z / kRadPerDeg);
}
// Rounds to a fixed number of decimals, for angles worked back out of a rotation matrix; the
// overload above keeps what number() gives.
std::string deg(VECTOR3 v, int decimals) {
  return fixed(v.x / kRadPerDeg, decimals) + " " + fixed(v.y / kRadPerDeg, decimals) + " " +
         fixed(v.z / kRadPerDeg, decimals);
}

// Bounds of the host's own lines: a state read within them stays finite in flight.
constexpr double kMaxDistance = 1e15;        // m from the reference body's centre, ~6700 AU
constexpr double kMaxSpeed = kSpeedOfLight;  // m/s
constexpr double kMaxSpin = 3600;            // deg/s about each axis
constexpr double kMaxAngle = 1e6;            // deg, for longitude, latitude, heading, AROT
constexpr double kMaxMjd = 1e6;              // days either side of MJD 0 (1858), ~2700 years

// "index:level ..." with whole indices below count and levels from 0 to 1.
bool index_levels(const std::string &text, std::size_t count, const char *what,
                  std::vector<std::pair<int, double>> &out, std::string &error) {
  std::string_view rest = text;
  // An empty text passes and adds nothing. Pairs go to `out` as they are read, so those before a
  // bad item stay there when the result is false.
  for (std::string_view item = next_word(rest); !item.empty(); item = next_word(rest)) {
    std::size_t colon = item.find(':');
    std::string index(item.substr(0, colon == std::string::npos ? 0 : colon));
    char *end = nullptr;
    // strtod does not know where the item ends, only where the string behind the view does. In "0:
    // 0.5" it skips the space and reads the next word, so `end` lands past the item and the check
    // below refuses it. Without a colon `end` stays null, which is refused too.
    double level = colon == std::string::npos ? -1 : std::strtod(item.data() + colon + 1, &end);
    // The range test is written as a negation so that NaN, which strtod accepts, fails it as well.
    if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos || !end ||
        end == item.data() + colon + 1 || end != item.data() + item.size() ||
        !(level >= 0 && level <= 1)) {
      error = "expected index:level pairs with whole indices and levels from 0 to 1, got \"" +
              std::string(item) + "\"";
      return false;
    }
    // Compared as text first, so that no index wraps into range.
    if (index.size() > 9 || std::stoul(index) >= count) {
      error = std::string(what) + " " + index + " does not exist (the vessel has " +
              std::to_string(count) + ")";
      return false;
    }
    // A repeated index is not refused. The pairs are applied in order when the block has been
    // read, so the last one wins.
    out.emplace_back(std::stoi(index), level);
  }
  return true;
}

std::string both_give_the_state(const char *key, const char *other, int other_line) {
  return std::string(key) + " and " + other + " (line " + std::to_string(other_line) +
         ") both give the vessel's " + (std::strcmp(other, "RVEL") == 0 ? "velocity" : "state") +
         ": keep one of them";
}

// Stores the radians even when the angle is out of range, so the result must be tested before
// `rad` is used. The limit itself is allowed, and NaN fails the comparison.
bool degrees_within(double deg, double limit, double &rad) {
  rad = deg * kRadPerDeg;
  return std::fabs(deg) <= limit;
}

// "a e i node periapsis anomaly": metres, then degrees.
bool read_elements(const std::string &text, Elements &el, std::string &error) {
  // `el` is filled step by step while the checks run, so it is complete only when the result is
  // true.
  double n[6];
  if (!numbers(text, n, 6)) {
    error =
        "expected \"ELEMENTS a e i node periapsis anomaly\": the semi-major axis (m, negative "
        "for a hyperbola), the eccentricity, and in degrees the inclination, the longitude of "
        "the ascending node, the argument of periapsis and the true anomaly";
    return false;
  }
  el.a = n[0];
  el.e = n[1];
  // degrees_within bounds the size of the angle alone and would let -30 through; the second test
  // cuts off the negative half.
  if (!(degrees_within(n[2], 180, el.i) && n[2] >= 0)) {
    error = "ELEMENTS: the inclination lies from 0 to 180 degrees, got " + number(n[2]);
    return false;
  }
  if (!degrees_within(n[3], kMaxAngle, el.node) ||
      !degrees_within(n[4], kMaxAngle, el.arg_periapsis) ||
      !degrees_within(n[5], kMaxAngle, el.true_anomaly)) {
    error = "ELEMENTS: each angle is at most " + significant(kMaxAngle) + " degrees";
    return false;
  }
  if (std::fabs(el.a) > kMaxDistance) {
    error = "ELEMENTS: the semi-major axis lies beyond " + significant(kMaxDistance) +
            " m: the flight would not stay finite";
    return false;
  }
  // Whatever makes the six values unusable as an orbit together is judged here, after the single
  // ranges; an empty answer means no problem.
  std::string problem = elements_problem(el);
  if (!problem.empty()) {
    error = "ELEMENTS: " + problem;
    return false;
  }
  return true;
}

// "Ground|Inertial altitude longitude latitude speed path-angle heading".
bool read_entry(const std::string &text, EntryState &e, std::string &error) {
  // next_word takes the frame off the front, so `rest` then holds just the six numbers: altitude,
  // longitude, latitude, speed, path angle and heading, as n[0] to n[5].
  std::string_view rest = text;
  const std::string frame(next_word(rest));
  double n[6];
  const bool ground = strcasecmp(frame.c_str(), "Ground") == 0;
  if ((!ground && strcasecmp(frame.c_str(), "Inertial") != 0) ||
      !numbers(std::string(rest), n, 6)) {
    error =
        "expected \"ENTRY Ground|Inertial altitude longitude latitude speed path-angle "
        "heading\": the speed relative to the turning ground or to the body's centre, the "
        "altitude in m, the place in degrees, the speed in m/s, and in degrees the angle of "
        "the velocity above the horizontal and its heading from north toward east";
    return false;
  }
  e.ground = ground;
  e.altitude = n[0];
  e.speed = n[3];
  if (!degrees_within(n[1], kMaxAngle, e.longitude) ||
      !degrees_within(n[5], kMaxAngle, e.heading)) {
    error = "ENTRY: the longitude and the heading are each at most " + significant(kMaxAngle) +
            " degrees";
    return false;
  }
  // Stricter than POS, which keeps a latitude beyond 90 degrees with a warning; here it ends the
  // read.
  if (!degrees_within(n[2], 90, e.latitude)) {
    error = "ENTRY: the latitude lies from -90 to 90 degrees, got " + number(n[2]);
    return false;
  }
  if (!degrees_within(n[4], 90, e.path_angle)) {
    error = "ENTRY: the flight-path angle lies from -90 to 90 degrees, got " + number(n[4]);
    return false;
  }
  if (!(e.speed >= 0 && e.speed <= kMaxSpeed)) {
    error =
        "ENTRY: the speed lies from 0 to " + significant(kMaxSpeed) + " m/s, the speed of light";
    return false;
  }
  if (std::fabs(e.altitude) > kMaxDistance) {
    error = "ENTRY: the altitude lies beyond " + significant(kMaxDistance) +
            " m: the flight would not stay finite";
    return false;
  }
  return true;
}

}  // namespace

// Tries the host's keys in turn and gathers what they say in `out`; the vessel itself is not moved
// or filled here, which load_vessel_block does once the whole block is in. False comes with
// `error` set. True also covers a line no key matched. The context must hold a reader, since its
// line number is read without a test.
bool World::Impl::parse_host_line(Vessel &v, const std::string &line, ParsedState &out,
                                  std::string &error) {
  std::string rest;
  double n[3];
  if (starts_with_word(line, "STATUS", rest)) {
    std::string_view words = rest;
    // The two declarators are evaluated left to right, so the first word becomes the mode and the
    // second the body name.
    const std::string mode(next_word(words)), name(next_word(words));
    if (!next_word(words).empty() || name.empty() ||
        (strcasecmp(mode.c_str(), "Landed") != 0 && strcasecmp(mode.c_str(), "Orbiting") != 0)) {
      error = "expected \"STATUS Landed BODY\" or \"STATUS Orbiting BODY\"";
      return false;
    }
    Body *b = registry.find_body(name);
    if (!b) {
      std::vector<std::string> names;
      for (const auto &body : registry.bodies()) names.push_back(body->name);
      error = "unknown body \"" + name + "\"" + valid_names(name, names);
      return false;
    }
    out.has_status = true;
    out.landed = strcasecmp(mode.c_str(), "Landed") == 0;
    out.ref = b;
    // Kept so that a vessel placed inside a body can be reported at this line when neither RPOS
    // nor ELEMENTS or ENTRY was given.
    out.status_line = context.reader()->current_line;
    return true;
  }
  // Bounded either in length (a distance, a speed) or in each component (angles).
  struct Vec3Key {
    const char *key;
    VECTOR3 *target;
    // The limit is in the file's units and is tested before the scale turns the value into
    // radians: "AROT 0 90 0" is checked as 90 against 1e6 and stored as about 1.5708.
    double scale, limit;
    bool length_bound;
    const char *beyond;
  } vec_keys[] = {
      {"RPOS", &out.rpos, 1, kMaxDistance, true, "m from the body's centre, outside its system"},
      {"RVEL", &out.rvel, 1, kMaxSpeed, true, "m/s, the speed of light"},
      {"AROT", &out.arot, kRadPerDeg, kMaxAngle, false, "degrees"},
      {"VROT", &out.vrot, kRadPerDeg, kMaxSpin, false, "degrees per second (10 turns a second)"}};
  const int here = context.reader()->current_line;
  for (auto &k : vec_keys)
    if (starts_with_word(line, k.key, rest)) {
      // RPOS and RVEL clash with an earlier ELEMENTS or ENTRY, which give position and velocity
      // themselves. AROT and VROT may stand beside those, since neither form says how the vessel
      // is turned.
      const bool positional = k.target == &out.rpos || k.target == &out.rvel;
      if (positional && out.form) {
        error = both_give_the_state(k.key, out.form, out.form_line);
        return false;
      }
      if (!numbers(rest, n, 3)) {
        error = std::string("expected \"") + k.key + " x y z\"";
        return false;
      }
      VECTOR3 value{n[0], n[1], n[2]};
      bool within = k.length_bound ? length(value) <= k.limit
                                   : std::fabs(n[0]) <= k.limit && std::fabs(n[1]) <= k.limit &&
                                         std::fabs(n[2]) <= k.limit;
      if (!within) {
        error = std::string(k.key) + " lies beyond " + significant(k.limit) + " " + k.beyond +
                ": the flight would not stay finite";
        return false;
      }
      *k.target = value * k.scale;
      // These line numbers serve as flags as well: a nonzero one means the key was given, which is
      // how ELEMENTS and ENTRY below detect a clash.
      if (k.target == &out.rpos) out.rpos_line = here;
      if (k.target == &out.rvel) out.has_rvel = true, out.rvel_line = here;
      return true;
    }
  // When this matches, the || below does not try ENTRY, so `rest` still holds the text after
  // ELEMENTS.
  const bool elements = starts_with_word(line, "ELEMENTS", rest);
  if (elements || starts_with_word(line, "ENTRY", rest)) {
    const char *key = elements ? "ELEMENTS" : "ENTRY";
    // The counterpart of the test in the loop above, so the clash is found whichever line comes
    // first. A second ELEMENTS or ENTRY is refused too, whereas a repeated RPOS replaces the one
    // before.
    if (out.form || out.rpos_line || out.rvel_line) {
      error = out.form ? both_give_the_state(key, out.form, out.form_line)
                       : both_give_the_state(key, out.rpos_line ? "RPOS" : "RVEL",
                                             out.rpos_line ? out.rpos_line : out.rvel_line);
      return false;
    }
    if (!(elements ? read_elements(rest, out.elements, error) : read_entry(rest, out.entry, error)))
      return false;
    // Set only after the values were read in full, and pointing at a string literal, so it
    // outlives this call. A form that is not null tells load_vessel_block to run given_state.
    out.form = key;
    out.form_line = here;
    return true;
  }
  if (starts_with_word(line, "POS", rest)) {
    if (!numbers(rest, n, 2) || std::fabs(n[0]) > kMaxAngle || std::fabs(n[1]) > kMaxAngle) {
      error =
          "expected \"POS longitude latitude\" in degrees, each at most " + significant(kMaxAngle);
      return false;
    }
    out.longitude = n[0] * kRadPerDeg;
    out.latitude = n[1] * kRadPerDeg;
    // `rest` is the trimmed "longitude latitude", so the text after its first blank is the
    // latitude as it was typed: "10 95" warns about latitude 95.
    if (std::fabs(n[1]) > 90)
      warn_here(v, "latitude " + rest.substr(rest.find_first_of(" \t") + 1) +
                       " lies outside -90 to 90 degrees; kept as given");
    return true;
  }
  if (starts_with_word(line, "HEADING", rest)) {
    if (!numbers(rest, n, 1) || std::fabs(n[0]) > kMaxAngle) {
      error = "expected \"HEADING degrees\", at most " + significant(kMaxAngle);
      return false;
    }
    out.heading = n[0] * kRadPerDeg;
    return true;
  }
  // The indices are checked against the propellant resources the vessel has at this moment, so
  // these must exist before the line is read; the same holds for the thrusters below.
  if (starts_with_word(line, "PRPLEVEL", rest))
    return index_levels(rest, v.propellants.size(), "propellant resource", out.levels, error);
  if (starts_with_word(line, "THLEVEL", rest))
    return index_levels(rest, v.thrusters.size(), "thruster", out.thrust_levels, error);
  // A line no one knows (another class's key, or a mistyped one) is kept and written back
  // unchanged, as the simulator keeps it.
  warn_here(v, "line \"" + line + "\" was taken by neither the module nor the host; kept as read");
  // write_host_lines puts these after the host's own lines, so a key for a module that is not in
  // use survives loading and saving.
  out.unknown.push_back(line);
  return true;
}

// Turns ELEMENTS or ENTRY into the position and velocity that RPOS and RVEL would have given, so
// the rest of load_vessel_block needs no separate path. It runs after the whole block was read
// because STATUS, which names the body, may follow the form's line. `parsed.form` must not be
// null.
void World::Impl::given_state(ParsedState &parsed, const std::string &file) {
  const std::string key = parsed.form;
  // `ref` is set only by a STATUS line, so this test also guards the dereference below.
  if (!parsed.has_status || parsed.landed)
    throw InputError(
        file, parsed.form_line,
        key +
            " gives a state in flight about a body: it needs \"STATUS Orbiting "
            "BODY\" to name the body" +
            (parsed.has_status ? " (a landed vessel is placed by POS and HEADING)" : ""));
  const Body &b = *parsed.ref;
  StateVectors s;
  if (key == "ELEMENTS") {
    if (!(b.gm() > 0))
      throw InputError(file, parsed.form_line,
                       "ELEMENTS: " + b.name + " has no mass, so no orbit about it");
    s = state_from_elements(parsed.elements, b.gm(), equator_axes(b));
  } else {
    s = state_from_entry(b, parsed.entry);
  }
  // Elements within their own limits can still lead too far: a = 9e14 m and e = 0.5 at a true
  // anomaly of 180 degrees give 9e14 * 1.5 = 1.35e15 m, beyond the 1e15 allowed. The negated
  // comparison refuses NaN as well, here and for the speed.
  if (!(length(s.pos) <= kMaxDistance))
    throw InputError(file, parsed.form_line,
                     key + " puts the vessel beyond " + significant(kMaxDistance) + " m from " +
                         b.name + "'s centre: the flight would not stay finite");
  if (!(length(s.vel) <= kMaxSpeed))
    throw InputError(file, parsed.form_line,
                     key + " gives the vessel a speed beyond " + significant(kMaxSpeed) +
                         " m/s, the speed of light");
  parsed.rpos = s.pos;
  parsed.rvel = s.vel;
  // Keeps load_vessel_block from warning that the vessel has no RVEL.
  parsed.has_rvel = true;
}

// Takes file and line from the reader in the context; when no block is being read, nothing is
// reported.
void World::Impl::warn_here(const Vessel &v, const std::string &message) {
  if (const ScenarioReader *r = context.reader())
    events.warn(&v, r->file, r->current_line, message);
}

void World::Impl::load_vessel_block(Vessel &v, const std::string &file,
                                    const std::vector<std::pair<int, std::string>> &lines,
                                    int ship_line) {
  // Lives on this stack frame and reaches the module as a FILEHANDLE, so the handle is valid only
  // during the callback below.
  ScenarioReader reader;
  reader.file = file;
  reader.vessel = &v;
  for (const auto &[n, text] : lines) reader.lines.emplace_back(n, trim(text));
  ParsedState parsed;
  run_callback(*this, v, Phase::LoadState, {.reader = &reader}, "clbkLoadStateEx", [&](VESSEL2 &o) {
    o.clbkLoadStateEx(reinterpret_cast<FILEHANDLE>(&reader), &parsed);
  });
  // A bad line is recorded in the reader during the callback and turned into an exception only
  // here, once the module has returned.
  if (!reader.error.empty()) throw InputError(file, reader.error_line, reader.error);
  // Must come before the two checks below, which read `rpos` and `has_rvel`.
  if (parsed.form) given_state(parsed, file);
  if (parsed.has_status && !parsed.landed) {
    // A flying vessel starts outside every body: one inside would be flung out of it.
    VECTOR3 global = parsed.ref->pos + parsed.rpos;
    // Looks at each body in the registry, not just the one STATUS names, since a position given
    // from one body may lie inside another.
    for (const auto &b : registry.bodies()) {
      // Positive below the surface: a radius of 6371 km and a distance of 6271 km from the centre
      // give 100 km. A vessel exactly on the surface has depth 0 and passes.
      double depth = b->radius - length(global - b->pos);
      if (depth > 0)
        throw InputError(file,
                         parsed.form        ? parsed.form_line
                         : parsed.rpos_line ? parsed.rpos_line
                                            : parsed.status_line,
                         "a flying vessel " + significant(depth / 1000) + " km inside " + b->name +
                             "'s surface (" +
                             (parsed.form ? std::string(parsed.form) + " gives a state about "
                                          : std::string("RPOS is from the centre of ")) +
                             parsed.ref->name + "; a vessel on the ground is \"STATUS Landed\")");
    }
  }
  if (!(parsed.has_status && parsed.landed) && !parsed.has_rvel)
    events.warn(&v, file, ship_line,
                "vessel \"" + v.name +
                    "\" has neither RVEL nor \"STATUS Landed\": it starts at rest relative to " +
                    (parsed.ref ? parsed.ref->name : std::string("its reference body")) +
                    "'s centre");
  // Both calls need the body, which only a STATUS line supplies.
  if (parsed.has_status) {
    if (parsed.landed)
      set_landed(v, *parsed.ref, parsed.longitude, parsed.latitude, parsed.heading);
    else
      set_flying(v, parsed.ref, parsed.rpos, parsed.rvel, rotation_from_euler(parsed.arot),
                 parsed.vrot);
  }
  // The file holds fractions, not masses: "0:0.25" on a resource of at most 2000 kg leaves 500 kg.
  // The indices were checked when the line was read.
  for (auto [index, level] : parsed.levels)
    v.propellants[index].mass = level * v.propellants[index].max_mass;
  // After the module's own lines, so that the levels are as saved whatever those set.
  for (auto [index, level] : parsed.thrust_levels) v.set_thruster_level(index, level);
  v.unknown_lines = parsed.unknown;
}

bool World::Impl::reads_as_ship_line(const std::string &line) const {
  // A colon alone is not enough, because level lines have one too: "PRPLEVEL 0:0.5" would ask for
  // a class "0.5". Only the existence of the class tells the two apart. The loader and
  // module_line_problem share this test, so what one would refuse the other does not let into a
  // save.
  std::size_t colon = line.find(':');
  return colon != std::string::npos && colon > 0 && class_exists(trim(line.substr(colon + 1)));
}

std::string World::Impl::module_line_problem(const std::string &key,
                                             const std::string &line) const {
  // The result is empty when the line can go into a save, otherwise the reason it cannot. Keys are
  // compared without regard to case, because the reader matches them that way.
  for (const char *host_key : kHostLines)
    if (strcasecmp(key.c_str(), host_key) == 0)
      return "the host writes " + std::string(host_key) +
             " itself (VESSEL2::clbkSaveState): the vessel's own line \"" + line +
             "\" would give its state twice";
  for (const char *host_key : kHostStateForms)
    if (strcasecmp(key.c_str(), host_key) == 0)
      return "the host reads " + std::string(host_key) +
             " in place of RPOS and RVEL: the vessel's own line \"" + line +
             "\" would give its state twice";
  // The loader trims lines before looking at them, so an indented ";" or "END" has to be caught as
  // well.
  const std::string read = trim(line);
  if (!read.empty() && read[0] == ';')
    return "the line \"" + read + "\" reads as a comment and would be lost";
  // Compared exactly, as the loader does: "End" does not close a block.
  if (read == "END") return "a line \"END\" would end the vessel's block when the save is read";
  if (reads_as_ship_line(read))
    return "the line \"" + read + "\" reads as the ship line of another vessel";
  return "";
}

void write_host_lines(const Vessel &v, ScenarioWriter &w) {
  const VesselState &s = v.state();
  // A vessel without a reference body gets no STATUS line, since there is no name to write.
  if (s.ref) {
    w.lines.push_back(std::string("STATUS ") + (s.landed ? "Landed " : "Orbiting ") + s.ref->name);
    if (s.landed) {
      w.lines.push_back("POS " + number(s.longitude / kRadPerDeg) + " " +
                        number(s.latitude / kRadPerDeg));
      w.lines.push_back("HEADING " + number(s.heading / kRadPerDeg));
    }
  }
  if (!s.landed) {
    w.lines.push_back("RPOS " + vec(s.rpos));
    w.lines.push_back("RVEL " + vec(s.rvel));
    // The matrix is written as three angles, which AROT turns back into a matrix on loading.
    w.lines.push_back("AROT " + deg(euler_from_rotation(s.orientation), 6));
    w.lines.push_back("VROT " + deg(s.vrot));
  }
  if (!v.propellants.empty()) {
    std::string line = "PRPLEVEL";
    for (std::size_t i = 0; i < v.propellants.size(); ++i) {
      const Propellant &p = v.propellants[i];
      // A resource with no capacity is written as 0 rather than divided by zero. Each index is
      // listed, empty resources included, so that loading sets them all.
      line += " " + std::to_string(i) + ":" + number(p.max_mass > 0 ? p.mass / p.max_mass : 0);
    }
    w.lines.push_back(line);
  }
  std::string levels;
  // Only running thrusters are listed: levels of 0, 0.5 and 0 give "THLEVEL 1:0.5", and with none
  // running the line is left out.
  for (std::size_t i = 0; i < v.thrusters.size(); ++i)
    if (v.thrusters[i].level != 0)
      levels += " " + std::to_string(i) + ":" + number(v.thrusters[i].level);
  if (!levels.empty()) w.lines.push_back("THLEVEL" + levels);
  for (const std::string &line : v.unknown_lines) w.lines.push_back(line);
}

std::vector<std::string> World::Impl::save_lines(Vessel &v) {
  // The module's callback adds its lines through this writer's address, passed as the FILEHANDLE,
  // so the handle must not be kept after the call.
  ScenarioWriter w;
  w.vessel = &v;
  run_callback(*this, v, Phase::SaveState, {.writer = &w}, "clbkSaveState",
               [&](VESSEL2 &o) { o.clbkSaveState(reinterpret_cast<FILEHANDLE>(&w)); });
  return w.lines;
}

// ---------------------------------------------------------------- whole files

void World::load_scenario(const std::filesystem::path &file) {
  std::filesystem::path path = file;
  // With an error code, a path that cannot be examined counts as missing instead of throwing, and
  // the search under Scenarios follows.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::filesystem::path found = find_file("Scenarios" / file);
    if (found.empty()) throw InputError(file.string(), 0, "no such scenario file");
    path = found;
  }
  load_scenario_text(read_input_file(path, "scenario file"), path.string());
}

// Walks the text once, with `block` saying which block the line belongs to. The lines of a ship
// are collected until its END, and the vessel is made then, so vessels come into being one by one
// and not after the whole text was checked.
void World::load_scenario_text(const std::string &text, const std::string &file) {
  Impl &w = *impl_;
  std::istringstream in(text);
  std::string raw;
  int n = 0;
  enum class Block { Top, Desc, Environment, Focus, Ships, Ship } block = Block::Top;
  std::string focus_name;
  int focus_line = 0;
  std::string ship_name, ship_class;
  int ship_line = 0;
  std::vector<std::pair<int, std::string>> ship_lines;
  w.description.clear();
  bool saw_ships = false;
  while (std::getline(in, raw)) {
    ++n;
    std::string line = trim(raw);
    // Handled before blank lines and comments are skipped, so a description keeps its empty lines,
    // its indentation and lines that begin with ";".
    if (block == Block::Desc) {
      if (line == "END_DESC")
        block = Block::Top;
      else
        w.description.push_back(raw);
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    switch (block) {
      case Block::Top:
        if (line == "BEGIN_DESC")
          block = Block::Desc;
        else if (line == "BEGIN_ENVIRONMENT")
          block = Block::Environment;
        else if (line == "BEGIN_FOCUS")
          block = Block::Focus;
        else if (line == "BEGIN_SHIPS")
          block = Block::Ships, saw_ships = true;
        else
          throw InputError(file, n, "unexpected line \"" + line + "\" outside a block");
        break;
      case Block::Environment: {
        std::string rest;
        double value;
        if (line == "END_ENVIRONMENT") {
          block = Block::Top;
        } else if (starts_with_word(line, "System", rest)) {
          // The system cannot be switched by a scenario; the line only confirms the one the world
          // was made with, and the case must match.
          if (rest != w.options.system)
            throw InputError(
                file, n,
                "solar system \"" + rest + "\" is not the world's (\"" + w.options.system + "\")");
        } else if (starts_with_word(line, "Date", rest)) {
          std::string mjd;
          // Peels off one word at a time: "Date MJD 52000.5" leaves "MJD 52000.5", then "52000.5",
          // which must be a single number.
          if (!starts_with_word(rest, "MJD", mjd) || !numbers(mjd, &value, 1))
            throw InputError(file, n, "expected \"Date MJD number\"");
          if (std::fabs(value) > kMaxMjd)
            throw InputError(
                file, n,
                "Date MJD lies beyond " + significant(kMaxMjd) +
                    " days from MJD 0, where the bodies' rotation loses its precision");
          // The date is meant for the present moment, so the time already simulated is taken off:
          // with simt at 43200 s, "Date MJD 52000" gives a start of 51999.5.
          w.clock.start_mjd = value - w.clock.simt / 86400.0;
          // Done at once because ship blocks further down are checked against the bodies'
          // positions, so the environment block has to stand before them to count.
          w.update_bodies();
        } else {
          throw InputError(file, n, "unknown environment line \"" + line + "\"");
        }
        break;
      }
      case Block::Focus: {
        std::string rest;
        if (line == "END_FOCUS")
          block = Block::Top;
        else if (starts_with_word(line, "Ship", rest) && !rest.empty())
          focus_name = rest, focus_line = n;
        else
          throw InputError(file, n, "expected \"Ship NAME\" in the focus block");
        break;
      }
      case Block::Ships: {
        if (line == "END_SHIPS") {
          block = Block::Top;
          break;
        }
        // Splits at the first colon, so a vessel name cannot contain one.
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= line.size())
          throw InputError(file, n, "expected a ship line \"NAME:CLASS\"");
        ship_name = trim(line.substr(0, colon));
        ship_class = trim(line.substr(colon + 1));
        if (std::string problem = vessel_name_problem(ship_name); !problem.empty())
          throw InputError(file, n, problem);
        // Looks through the whole world, so a vessel that was there before this load clashes as
        // well as one from an earlier block.
        if (find_vessel(ship_name))
          throw InputError(file, n, "a vessel named \"" + ship_name + "\" exists already");
        if (find_body(ship_name))
          throw InputError(file, n,
                           "a vessel may not take the name of the body \"" + ship_name + "\"");
        // Creation waits for END, by which time `n` has moved on; errors about the name's class
        // are reported at this line instead.
        ship_line = n;
        ship_lines.clear();
        block = Block::Ship;
        break;
      }
      case Block::Ship: {
        if (line != "END") {
          // A ship line of a class that exists means the block before it lacks its END.
          if (w.reads_as_ship_line(line))
            throw InputError(file, n,
                             "ship line \"" + line + "\" inside the block of \"" + ship_name +
                                 "\" (line " + std::to_string(ship_line) +
                                 "), which has no END before it");
          ship_lines.emplace_back(n, line);
          break;
        }
        const ClassFile *cls = nullptr;
        try {
          // The exception does not know the scenario, so it is thrown again with the scenario's
          // name and the ship line.
          cls = &w.class_file(ship_class);
        } catch (const InputError &e) {
          throw InputError(file, ship_line, e.what());
        }
        Vessel *v = nullptr;
        try {
          v = &w.make_vessel(ship_name, *cls);
        } catch (const InputError &e) {
          throw InputError(file, ship_line, e.what());
        }
        // Set before the block is loaded, so it already holds while the module's callback runs.
        v->from_scenario = true;
        try {
          w.load_vessel_block(*v, file, ship_lines, ship_line);
        } catch (...) {
          // A vessel whose block failed must not stay in the world half set up. The bare throw
          // passes the original exception on with its own line number.
          w.destroy(*v);
          throw;
        }
        // Runs only once the saved state is in place, so a vessel that failed to load never gets
        // here.
        w.after_creation(*v);
        block = Block::Ships;
        break;
      }
      case Block::Desc:
        break;
    }
  }
  if (block != Block::Top)
    throw InputError(file, n,
                     block == Block::Ship ? "ship block without END"
                                          : "block not closed at the end of the file");
  // The block must be there but may be empty: a scenario with no ships loads.
  if (!saw_ships) throw InputError(file, n, "no BEGIN_SHIPS block");
  // Without a focus block the world keeps the focus it had.
  if (!focus_name.empty()) {
    Vessel *v = w.registry.find_vessel(focus_name);
    if (!v)
      throw InputError(file, focus_line, "focus vessel \"" + focus_name + "\" does not exist");
    w.focus = v;
  }
}

// Says why a vessel could not be read back if it were saved now, or nothing if it could, using the
// same limits as the reader.
std::string World::beyond_file_bounds(const Vessel &v) const {
  const VesselState &s = v.state();
  // True for NaN as well, because each comparison with it is false and the whole is negated.
  auto over = [](VECTOR3 x, double limit) {
    return !(std::fabs(x.x) <= limit && std::fabs(x.y) <= limit && std::fabs(x.z) <= limit);
  };
  if (!(std::fabs(mjd()) <= kMaxMjd)) return "the date lies beyond MJD " + significant(kMaxMjd);
  // A landed vessel is saved by POS and HEADING alone, so its position, speed and spin in space
  // are not looked at.
  if (s.landed)
    return std::fabs(s.longitude) <= kMaxAngle * kRadPerDeg &&
                   std::fabs(s.latitude) <= kMaxAngle * kRadPerDeg &&
                   std::fabs(s.heading) <= kMaxAngle * kRadPerDeg
               ? ""
               : "its place on the ground is not finite";
  if (!(length(s.rpos) <= kMaxDistance))
    return "it is farther than " + significant(kMaxDistance) + " m from its body";
  if (!(length(s.rvel) <= kMaxSpeed)) return "it is faster than light";
  // The state holds radians per second, so the limit of 3600 degrees is converted, to about 62.8.
  if (over(s.vrot, kMaxSpin * kRadPerDeg))
    return "it spins faster than " + significant(kMaxSpin) + " degrees per second";
  // Entries of a rotation matrix lie from -1 to 1. A bound of 2 leaves room for rounding and still
  // catches infinity and NaN.
  for (int c = 0; c < 3; ++c)
    if (over(s.orientation.column(c), 2)) return "its orientation is not finite";
  return "";
}

std::string World::scenario_text() {
  Impl &w = *impl_;
  std::string out;
  if (!w.description.empty()) {
    out += "BEGIN_DESC\n";
    for (const auto &l : w.description) out += l + "\n";
    out += "END_DESC\n\n";
  }
  // The date written is the current one, not the start, and it comes before the ships, where the
  // loader needs it.
  out += "BEGIN_ENVIRONMENT\n  System " + w.options.system + "\n  Date MJD " + number(mjd()) +
         "\nEND_ENVIRONMENT\n\n";
  if (w.focus) out += "BEGIN_FOCUS\n  Ship " + w.focus->name + "\nEND_FOCUS\n\n";
  out += "BEGIN_SHIPS\n";
  for (auto &v : w.registry.vessels()) {
    out += v->name + ":" + v->class_name + "\n";
    // Runs the vessel's save callback, which is why this method is not const. The indent is for
    // the eye; the loader trims it.
    for (const auto &l : w.save_lines(*v)) out += "  " + l + "\n";
    out += "END\n";
  }
  out += "END_SHIPS\n";
  return out;
}

void World::save_scenario(const std::filesystem::path &file) {
  // The whole text exists before the file is touched, so an exception from a vessel's callback
  // leaves an older save as it was.
  const std::string text = scenario_text();
  // Never written when the reader would refuse it.
  if (text.size() > kInputFileLimit)
    throw InputError(file.string(), 0,
                     "the scenario would be " + std::to_string(text.size() >> 20) +
                         " MiB, larger than the " + std::to_string(kInputFileLimit >> 20) +
                         " MiB a scenario file may be; not written");
  write_output_file(file, "scenario file", text);
}

}  // namespace vk::host
