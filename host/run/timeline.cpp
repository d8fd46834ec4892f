// Printing and writing the events of a run.
#include "host/run/timeline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/base/utf8.h"
#include "host/run/script.h"
#include "host/run/telemetry.h"
#include "host/world/flight_data.h"

namespace vk::host {

namespace {

// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view s) {
  std::size_t i = 0, n = s.size();
  // Steps over a run of digits and tells whether there was one; the grammar wants at least one
  // after the point and in the exponent.
  auto digits = [&] {
    std::size_t start = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > start;
  };
  if (i < n && s[i] == '-') ++i;
  // A leading 0 ends the whole part: "007" stops after its first digit, fails the length test at
  // the end and so is quoted.
  if (i < n && s[i] == '0')
    ++i;
  else if (!digits())
    return false;
  if (i < n && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == n;
}

// A field's value as its kind is written: a text always quoted, a number bare unless it is not
// finite (JSON has no word for that).
std::string json_value(const EventField *f, std::string_view s) {
  // f is null for a field the event type doesn't declare; then the look of the value decides. A
  // Text field holding 42 is written "42", an undeclared one as bare 42.
  if (f && f->kind == FieldKind::Text) return json_string(s);
  if (s == "true" || s == "false" || is_json_number(s)) return std::string(s);
  return json_string(s);
}

// Simulation time to the microsecond: frames of 0.1 s add up to 0.9999999999999999, which
// is 1 for every purpose of a timeline.
std::string json_time(double t) {
  if (!std::isfinite(t)) return "null";
  char buf[400];  // room for every finite double in this form
  std::snprintf(buf, sizeof buf, "%.6f", t);
  std::string s = buf;
  // "1.000000" shrinks to "1." and then "1", "0.250000" to "0.25". The point stops the erasing, so
  // the zero of the 10 in "10.000000" stays.
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  // A tiny negative time such as -0.0000001 prints as "-0.000000", which is "-0" by now.
  return s == "-0" ? "0" : s;
}

std::string hud_detail(const std::vector<HudText> &rows) {
  if (rows.empty()) return "(no rows)";
  std::string out;
  for (const HudText &r : rows) out += (out.empty() ? "" : " | ") + r.text;
  return out;
}

// The text with every run of digits as one '#': "dV 512.3 m/s" and "dV 498.7 m/s" alike.
std::string shape(const std::string &text) {
  // A run counts as one '#' whatever its length, so a count falling from "100" to "99" keeps its
  // shape.
  std::string out;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)))
      out += c;
    else if (out.empty() || out.back() != '#')
      out += '#';
  return out;
}

// Rows alike in place and, with `numbers`, in their text; else in their text's shape.
bool same_rows(const std::vector<HudText> &a, const std::vector<HudText> &b, bool numbers = true) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y ||
        (numbers ? a[i].text != b[i].text : shape(a[i].text) != shape(b[i].text)))
      return false;
  return true;
}

// Whether any of the vessel's thrusters pushes: set above 0 with propellant to burn.
bool burns(const Vessel &v) {
  for (const Thruster &t : v.thrusters)
    if (t.level > 0 && t.spec->max_thrust > 0 && v.fed(t)) return true;
  return false;
}

// A number field as the readable text wants it, or nan.
double number_field(const Event &e, const char *name) {
  const std::string &text = e.field(name);
  if (text.empty()) return std::nan("");
  char *end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Text left over after the number, as in "12 km", makes the field no number at all.
  return *end ? std::nan("") : v;
}

// The readable words for the state that with_state adds.
std::string state_text(const Event &e) {
  std::string out;
  // A missing field reads as nan, and each piece of text is left out by itself when its number is
  // nan.
  double alt = number_field(e, "altitude"), lon = number_field(e, "longitude"),
         lat = number_field(e, "latitude"), speed = number_field(e, "speed");
  const std::string &body = e.field("body");
  if (e.type == "created" && !std::isnan(alt) && !body.empty())
    out += ", " + readable_distance(alt) + " above " + body;
  // A touchdown that reports its own speeds says its place in its own words.
  bool told = e.has("vertical_speed");
  if (e.type != "created" && !told && !std::isnan(lon) && !std::isnan(lat))
    out += ", " + readable_place(lon, lat);
  if (e.type == "created") speed = number_field(e, "inertial_speed");
  if (!std::isnan(speed))
    out +=
        ", at " + readable_speed(speed) + (e.type == "created" ? " inertial" : " over the ground");
  return out;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char buf[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c >= 0x80) {
      // A whole valid sequence is copied as it stands; length 0 marks bytes that are not UTF-8.
      // Both paths move i themselves, so they must skip the ++i at the end.
      std::size_t len = utf8_length(text, i);
      if (len) {
        out.append(text.substr(i, len));
        i += len;
        continue;
      }
      out += "\\ufffd";  // as utf8_replaced, for every output alike
      i += invalid_utf8_length(text, i);
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string event_json(const Event &e, const std::vector<HudText> *rows) {
  std::string out = "{\"t\":" + json_time(e.t) + ",\"type\":" + json_string(e.type.name()) +
                    ",\"vessel\":" + json_string(e.vessel) + ",\"detail\":" + json_string(e.detail);
  const std::vector<const EventField *> declared = fields_of(e.type);
  for (const auto &[k, v] : e.fields()) {
    const EventField *f = nullptr;
    for (const EventField *d : declared)
      if (d->name == k) f = d;
    out += "," + json_string(k) + ":" + json_value(f, v);
  }
  // A null pointer leaves "rows" out; an empty list writes "rows":[], a HUD with nothing on it.
  if (rows) {
    out += ",\"rows\":[";
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const HudText &r = (*rows)[i];
      out += (i ? ",{" : "{") + std::string("\"x\":") + std::to_string(r.x) +
             ",\"y\":" + std::to_string(r.y) + ",\"text\":" + json_string(r.text) + "}";
    }
    out += "]";
  }
  return out + "}";
}

std::string event_what(const Event &e) {
  std::string what = e.detail;
  if (e.type == "key") {
    const std::string &code = e.field("key");
    std::string name = key_name(static_cast<DWORD>(std::strtoul(code.c_str(), nullptr, 10)));
    // Each prefix goes in front of the last, so control and shift together read "shift+ctrl+"
    // before the key.
    for (auto [flag, prefix] : {std::pair{"control", "ctrl+"}, std::pair{"right_shift", "rshift+"},
                                std::pair{"shift", "shift+"}})
      if (e.field(flag) == "true") name = prefix + name;
    what = (name.empty() ? "code " + code : name) +
           (e.field("down") == "false" ? " released, " : " ") + e.detail;
  }
  if (e.type == "created" && !e.field("by").empty()) what += " by " + e.field("by");
  if (e.type == "created" || e.type == "landed" || e.type == "impact" || e.type == "liftoff")
    what += state_text(e);
  const std::string &groups = e.field("groups");
  // "animation " is ten characters, so the search from 10 finds the end of the number: with groups
  // "boom", "animation 3 starts" becomes "animation 3 (boom) starts". With nothing after the
  // number the groups go at the end.
  if (!groups.empty() && what.compare(0, 10, "animation ") == 0) {
    std::size_t number_end = what.find(' ', 10);
    what.insert(number_end == std::string::npos ? what.size() : number_end, " (" + groups + ")");
  }
  return what;
}

std::string event_text(const Event &e) {
  char head[400];  // room for every finite time, so that it never runs into the name
  std::snprintf(head, sizeof head, "%10.2f  ", e.t);
  std::string vessel = e.vessel.empty() ? "-" : e.vessel;
  std::string type(e.type.name());
  vessel.resize(std::max<std::size_t>(vessel.size(), 14), ' ');
  type.resize(std::max<std::size_t>(type.size(), 15), ' ');
  return head + vessel + " " + type + " " + event_what(e);
}

std::string animation_groups(const Vessel &v, std::size_t animation) {
  const std::vector<std::string> stems = animation_stems(v, animation);
  std::string out;
  // Five stems give the first three and ", +2 more".
  for (std::size_t i = 0; i < stems.size() && i < 3; ++i) out += (i ? ", " : "") + stems[i];
  if (stems.size() > 3) out += ", +" + std::to_string(stems.size() - 3) + " more";
  return out;
}

Event with_state(const World &world, const Event &e) {
  Event out = e;
  const Vessel *v = e.vessel.empty() ? nullptr : world.find_vessel(e.vessel);
  if (!v) return out;
  if (e.type == "animation_start" || e.type == "animation_stop") {
    // nan fails the >= 0 test below, so a missing or unreadable index is never cast.
    double index = number_field(e, "animation");
    if (index >= 0 && !e.has("groups")) {
      std::string groups = animation_groups(*v, static_cast<std::size_t>(index));
      if (!groups.empty()) out.add("groups", groups);
    }
    return out;
  }
  if (e.type != "created" && e.type != "landed" && e.type != "impact" && e.type != "liftoff")
    return out;
  // Sampled from the world as it is now, so this has to run while the event is being reported, not
  // later.
  Sample s = sample(world, *v);
  out.add("body", s.body);
  out.add("altitude", s.altitude);
  out.add("longitude", s.longitude);
  out.add("latitude", s.latitude);
  out.add("ground_speed", s.ground_speed);
  out.add("inertial_speed", s.inertial_speed);
  return out;
}

Timeline::Timeline(std::FILE *out, int hud_width, int hud_height)
    : out_(out), hud_width_(hud_width), hud_height_(hud_height) {}

void Timeline::write_events(const std::filesystem::path &file) {
  events_ = std::make_unique<OutputFile>(file, "events file");
}

// Belongs after finish(), which may still record HUD rows held back.
void Timeline::commit() {
  commit_output(std::move(events_));
}

void Timeline::attach(World &world) {
  world_ = &world;
  world.on_event([this](const Event &e) { record(e); });
}

bool Timeline::shown(const Event &e) const {
  // quiet overrides the rest: even a type listed in only is hidden unless it is the summary.
  // no_hud likewise wins over a "hud" in only.
  if (filter_.quiet) return e.type == "summary";
  if (filter_.no_hud && e.type == "hud") return false;
  return filter_.only.empty() ||
         std::find(filter_.only.begin(), filter_.only.end(), e.type.name()) != filter_.only.end();
}

void Timeline::record(const Event &event, const std::vector<HudText> *rows) {
  // Before attach() there is no world to ask, and the event is taken as it comes.
  Event e = world_ ? with_state(*world_, event) : event;
  // The filter governs the printed line only; count() includes the events it hid.
  if (out_ && shown(e)) {
    if (before_line_) before_line_();
    std::fprintf(out_, "%s\n", event_text(e).c_str());
  }
  if (events_) events_->write(event_json(e, rows) + '\n');
  for (auto &[type, n] : counts_)
    if (type == e.type.name()) return void(++n);
  counts_.emplace_back(e.type.name(), 1);
}

std::vector<HudText> hud_as_shown(World &world, const Vessel &vessel, int width, int height) {
  if (world.frame() == 0) return {};
  return world.draw_hud(vessel, width, height);
}

// Compares the rows drawn now with two earlier sets: hud_seen_, drawn last, and hud_rows_,
// recorded last. They differ while a change is held back. Say dV 512 is recorded at 10.0 during a
// burn: 511 at 10.1 is only held, and so are the values after it, until the one drawn at 11.0 is
// recorded and starts a new second.
void Timeline::watch_hud(World &world) {
  if (world.frame() == 0) return;
  const Vessel *focus = world.focus();
  std::vector<HudText> rows;
  if (focus) rows = hud_as_shown(world, *focus, hud_width_, hud_height_);
  std::string name = focus ? focus->name : std::string();
  double t = world.sim_time();
  bool burning = focus && burns(*focus);
  bool second_passed = t >= hud_t_ + 1 - 1e-9;
  // Nothing new since the last drawing, so all that can be due is the release of held rows, once
  // the burn has stopped or the second is over.
  if (name == hud_vessel_ && same_rows(rows, hud_seen_)) {
    if (hud_held_ && (!burning || second_passed)) record_hud(t);
    return;
  }
  // A new focus vessel with the same rows as the last is a change; one without rows, after
  // none, is not.
  bool same = same_rows(rows, hud_rows_) && (name == hud_vessel_ || rows.empty());
  bool numbers_only = name == hud_vessel_ && same_rows(rows, hud_rows_, false);
  // same and numbers_only have to be worked out before rows is moved away and hud_vessel_
  // overwritten. The hold is dropped even when same is true: rows that went back to the recorded
  // ones leave nothing to report.
  hud_seen_ = std::move(rows);
  hud_vessel_ = name;
  hud_held_ = false;
  if (same) return;
  if (numbers_only && burning && !second_passed) {
    hud_held_ = true;
    return;
  }
  record_hud(t);
}

// hud_t_ restarts here, so the one-second limit runs from the last recording, not from the last
// change.
void Timeline::record_hud(double t) {
  hud_rows_ = hud_seen_;
  hud_t_ = t;
  hud_held_ = false;
  record(Event(t, "hud", hud_vessel_, hud_detail(hud_rows_)), &hud_rows_);
}

void Timeline::finish() {
  // A run that ends in mid-burn would otherwise lose the last rows drawn.
  if (hud_held_ && world_) record_hud(world_->sim_time());
}

std::size_t Timeline::count(std::string_view type) const {
  for (const auto &[t, n] : counts_)
    if (t == type) return n;
  return 0;
}

}  // namespace vk::host
