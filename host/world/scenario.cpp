// Scenario files: the ships block handed to the vessels, the host's own vessel lines, and
// writing a whole world back.
#include <cmath>
#include <cstring>
#include <sstream>

#include "host/interface/call.h"
#include "host/interface/files.h"

namespace vk::host {

namespace {

std::string trim(const std::string &s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool starts_with_word(const std::string &line, const char *word, std::string &rest) {
  std::size_t n = std::strlen(word);
  if (line.size() < n || strncasecmp(line.c_str(), word, n) != 0) return false;
  if (line.size() > n && line[n] != ' ' && line[n] != '\t') return false;
  rest = trim(line.substr(n));
  return true;
}

// Exactly `count` numbers and nothing else.
bool numbers(const std::string &text, double *out, int count) {
  std::istringstream in(text);
  for (int i = 0; i < count; ++i) {
    std::string word;
    if (!(in >> word)) return false;
    char *end = nullptr;
    out[i] = std::strtod(word.c_str(), &end);
    if (*end || !std::isfinite(out[i])) return false;
  }
  std::string extra;
  return !(in >> extra);
}

std::string vec(VECTOR3 v) {
  return number(v.x) + " " + number(v.y) + " " + number(v.z);
}
std::string deg(VECTOR3 v, int decimals) {
  return fixed(v.x / kRadPerDeg, decimals) + " " + fixed(v.y / kRadPerDeg, decimals) + " " +
         fixed(v.z / kRadPerDeg, decimals);
}

}  // namespace

bool World::Impl::parse_host_line(Vessel &v, const std::string &line, ParsedState &out,
                                  std::string &error) {
  std::string rest;
  double n[3];
  if (starts_with_word(line, "STATUS", rest)) {
    std::istringstream in(rest);
    std::string mode, name, extra;
    in >> mode >> name;
    if (in >> extra || name.empty() ||
        (strcasecmp(mode.c_str(), "Landed") != 0 && strcasecmp(mode.c_str(), "Orbiting") != 0)) {
      error = "expected \"STATUS Landed BODY\" or \"STATUS Orbiting BODY\"";
      return false;
    }
    Body *b = registry.find_body(name);
    if (!b) {
      error = "unknown body \"" + name + "\"";
      return false;
    }
    out.has_status = true;
    out.landed = strcasecmp(mode.c_str(), "Landed") == 0;
    out.ref = b;
    return true;
  }
  struct Vec3Key {
    const char *key;
    VECTOR3 *target;
    double scale;
  } vec_keys[] = {{"RPOS", &out.rpos, 1},
                  {"RVEL", &out.rvel, 1},
                  {"AROT", &out.arot, kRadPerDeg},
                  {"VROT", &out.vrot, kRadPerDeg}};
  for (auto &k : vec_keys)
    if (starts_with_word(line, k.key, rest)) {
      if (!numbers(rest, n, 3)) {
        error = std::string("expected \"") + k.key + " x y z\"";
        return false;
      }
      *k.target = VECTOR3{n[0], n[1], n[2]} * k.scale;
      return true;
    }
  if (starts_with_word(line, "POS", rest)) {
    if (!numbers(rest, n, 2)) {
      error = "expected \"POS longitude latitude\" (degrees)";
      return false;
    }
    out.longitude = n[0] * kRadPerDeg;
    out.latitude = n[1] * kRadPerDeg;
    return true;
  }
  if (starts_with_word(line, "HEADING", rest)) {
    if (!numbers(rest, n, 1)) {
      error = "expected \"HEADING degrees\"";
      return false;
    }
    out.heading = n[0] * kRadPerDeg;
    return true;
  }
  if (starts_with_word(line, "PRPLEVEL", rest)) {
    std::istringstream in(rest);
    std::string item;
    while (in >> item) {
      int index = -1;
      double level = 0;
      char tail = 0;
      if (std::sscanf(item.c_str(), "%d:%lf%c", &index, &level, &tail) != 2 || index < 0 ||
          !(level >= 0 && level <= 1)) {
        error = "expected \"PRPLEVEL index:level ...\" with levels from 0 to 1";
        return false;
      }
      if (static_cast<std::size_t>(index) >= v.propellants.size()) {
        error = "propellant resource " + std::to_string(index) + " does not exist";
        return false;
      }
      out.levels.emplace_back(index, level);
    }
    return true;
  }
  // A line no one knows (another class's key, say) is kept and written back unchanged.
  out.unknown.push_back(line);
  return true;
}

void World::Impl::load_vessel_block(Vessel &v, const std::string &file,
                                    const std::vector<std::pair<int, std::string>> &lines) {
  ScenarioReader reader;
  reader.file = file;
  reader.vessel = &v;
  for (const auto &[n, text] : lines) reader.lines.emplace_back(n, trim(text));
  ParsedState parsed;
  run_callback(*this, v, Phase::LoadState, {.reader = &reader}, "clbkLoadStateEx", [&](VESSEL2 &o) {
    o.clbkLoadStateEx(reinterpret_cast<FILEHANDLE>(&reader), &parsed);
  });
  if (!reader.error.empty()) throw InputError(file, reader.error_line, reader.error);
  if (parsed.has_status) {
    if (parsed.landed)
      set_landed(v, *parsed.ref, parsed.longitude, parsed.latitude, parsed.heading);
    else
      set_flying(v, parsed.ref, parsed.rpos, parsed.rvel, rotation_from_euler(parsed.arot),
                 parsed.vrot);
  }
  for (auto [index, level] : parsed.levels)
    v.propellants[index].mass = level * v.propellants[index].max_mass;
  v.unknown_lines = parsed.unknown;
}

void write_host_lines(const Vessel &v, ScenarioWriter &w) {
  const VesselState &s = v.state;
  if (s.ref) {
    w.lines.push_back(std::string("STATUS ") + (s.landed ? "Landed " : "Orbiting ") + s.ref->name);
    if (s.landed) {
      w.lines.push_back("POS " + fixed(s.longitude / kRadPerDeg, 9) + " " +
                        fixed(s.latitude / kRadPerDeg, 9));
      w.lines.push_back("HEADING " + fixed(s.heading / kRadPerDeg, 6));
    }
  }
  if (!s.landed) {
    w.lines.push_back("RPOS " + vec(s.rpos));
    w.lines.push_back("RVEL " + vec(s.rvel));
    w.lines.push_back("AROT " + deg(euler_from_rotation(s.orientation), 6));
    w.lines.push_back("VROT " + deg(s.vrot, 6));
  }
  if (!v.propellants.empty()) {
    std::string line = "PRPLEVEL";
    for (std::size_t i = 0; i < v.propellants.size(); ++i) {
      const Propellant &p = v.propellants[i];
      line += " " + std::to_string(i) + ":" + number(p.max_mass > 0 ? p.mass / p.max_mass : 0);
    }
    w.lines.push_back(line);
  }
  for (const std::string &line : v.unknown_lines) w.lines.push_back(line);
}

std::vector<std::string> World::Impl::save_lines(Vessel &v) {
  ScenarioWriter w;
  w.vessel = &v;
  run_callback(*this, v, Phase::SaveState, {.writer = &w}, "clbkSaveState",
               [&](VESSEL2 &o) { o.clbkSaveState(reinterpret_cast<FILEHANDLE>(&w)); });
  return w.lines;
}

// ---------------------------------------------------------------- whole files

void World::load_scenario(const std::filesystem::path &file) {
  std::filesystem::path path = file;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::filesystem::path found = find_file("Scenarios" / file);
    if (found.empty()) throw InputError(file.string(), 0, "no such scenario file");
    path = found;
  }
  load_scenario_text(read_input_file(path, "scenario file"), path.string());
}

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
          if (rest != w.options.system)
            throw InputError(
                file, n,
                "solar system \"" + rest + "\" is not the world's (\"" + w.options.system + "\")");
        } else if (starts_with_word(line, "Date", rest)) {
          std::string mjd;
          if (!starts_with_word(rest, "MJD", mjd) || !numbers(mjd, &value, 1))
            throw InputError(file, n, "expected \"Date MJD number\"");
          w.clock.start_mjd = value - w.clock.simt / 86400.0;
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
        std::size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= line.size())
          throw InputError(file, n, "expected a ship line \"NAME:CLASS\"");
        ship_name = trim(line.substr(0, colon));
        ship_class = trim(line.substr(colon + 1));
        if (find_vessel(ship_name))
          throw InputError(file, n, "a vessel named \"" + ship_name + "\" exists already");
        ship_line = n;
        ship_lines.clear();
        block = Block::Ship;
        break;
      }
      case Block::Ship: {
        if (line != "END") {
          ship_lines.emplace_back(n, line);
          break;
        }
        ClassFile cls;
        try {
          cls = w.read_class_file(ship_class);
        } catch (const InputError &e) {
          throw InputError(file, ship_line, e.what());
        }
        Vessel *v = nullptr;
        try {
          v = &w.make_vessel(ship_name, cls);
        } catch (const InputError &e) {
          throw InputError(file, ship_line, e.what());
        }
        v->from_scenario = true;
        try {
          w.load_vessel_block(*v, file, ship_lines);
        } catch (...) {
          w.destroy(*v);
          throw;
        }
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
  if (!saw_ships) throw InputError(file, n, "no BEGIN_SHIPS block");
  if (!focus_name.empty()) {
    Vessel *v = find_vessel(focus_name);
    if (!v)
      throw InputError(file, focus_line, "focus vessel \"" + focus_name + "\" does not exist");
    w.focus = v;
  }
}

std::string World::scenario_text() {
  Impl &w = *impl_;
  std::string out;
  if (!w.description.empty()) {
    out += "BEGIN_DESC\n";
    for (const auto &l : w.description) out += l + "\n";
    out += "END_DESC\n\n";
  }
  out += "BEGIN_ENVIRONMENT\n  System " + w.options.system + "\n  Date MJD " + fixed(mjd(), 10) +
         "\nEND_ENVIRONMENT\n\n";
  if (w.focus) out += "BEGIN_FOCUS\n  Ship " + w.focus->name + "\nEND_FOCUS\n\n";
  out += "BEGIN_SHIPS\n";
  for (auto &v : w.registry.vessels()) {
    out += v->name + ":" + v->class_name + "\n";
    for (const auto &l : w.save_lines(*v)) out += "  " + l + "\n";
    out += "END\n";
  }
  out += "END_SHIPS\n";
  return out;
}

void World::save_scenario(const std::filesystem::path &file) {
  write_output_file(file, "scenario file", scenario_text());
}

}  // namespace vk::host
