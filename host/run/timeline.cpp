// Printing and writing the events of a run.
#include "host/run/timeline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "host/run/script.h"

namespace vk::host {

namespace {

// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view s) {
  std::size_t i = 0, n = s.size();
  auto digits = [&] {
    std::size_t start = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > start;
  };
  if (i < n && s[i] == '-') ++i;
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

std::string json_value(std::string_view s) {
  if (s == "true" || s == "false" || is_json_number(s)) return std::string(s);
  return json_string(s);
}

// Length of the valid UTF-8 sequence at s[i], 0 if there is none.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  unsigned char c1 = byte(i + 1);
  if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
  if (c == 0xED && c1 >= 0xA0) return 0;  // surrogates
  if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
  if (c == 0xF4 && c1 >= 0x90) return 0;  // beyond U+10FFFF
  return len;
}

// Simulation time to the microsecond: frames of 0.1 s add up to 0.9999999999999999, which
// is 1 for every purpose of a timeline.
std::string json_time(double t) {
  if (!std::isfinite(t)) return "null";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.6f", t);
  std::string s = buf;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string field(const Event &e, const char *name) {
  for (const auto &[k, v] : e.fields)
    if (k == name) return v;
  return "";
}

std::string hud_detail(const std::vector<HudText> &rows) {
  if (rows.empty()) return "(no rows)";
  std::string out;
  for (const HudText &r : rows) out += (out.empty() ? "" : " | ") + r.text;
  return out;
}

bool same_rows(const std::vector<HudText> &a, const std::vector<HudText> &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].text != b[i].text) return false;
  return true;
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
      std::size_t len = utf8_length(text, i);
      if (len) {
        out.append(text.substr(i, len));
        i += len;
        continue;
      }
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string event_json(const Event &e, const std::vector<HudText> *rows) {
  std::string out = "{\"t\":" + json_time(e.t) + ",\"type\":" + json_string(e.type) +
                    ",\"vessel\":" + json_string(e.vessel) + ",\"detail\":" + json_string(e.detail);
  for (const auto &[k, v] : e.fields) {
    if (k == "t" || k == "type" || k == "vessel" || k == "detail" || k == "rows") continue;
    out += "," + json_string(k) + ":" + json_value(v);
  }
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

std::string event_text(const Event &e) {
  std::string what = e.detail;
  if (e.type == "key") {
    std::string code = field(e, "key");
    std::string name = key_name(static_cast<DWORD>(std::strtoul(code.c_str(), nullptr, 10)));
    for (auto [flag, prefix] : {std::pair{"control", "ctrl+"}, std::pair{"right_shift", "rshift+"},
                                std::pair{"shift", "shift+"}})
      if (field(e, flag) == "true") name = prefix + name;
    what = (name.empty() ? "code " + code : name) +
           (field(e, "down") == "false" ? " released, " : " ") + e.detail;
  }
  char head[64];
  std::snprintf(head, sizeof head, "%10.2f  ", e.t);
  std::string vessel = e.vessel.empty() ? "-" : e.vessel;
  std::string type = e.type;
  vessel.resize(std::max<std::size_t>(vessel.size(), 14), ' ');
  type.resize(std::max<std::size_t>(type.size(), 15), ' ');
  return head + vessel + " " + type + " " + what;
}

Timeline::Timeline(std::FILE *out, int hud_width, int hud_height)
    : out_(out), hud_width_(hud_width), hud_height_(hud_height) {}

void Timeline::write_events(const std::filesystem::path &file) {
  events_ = std::make_unique<OutputFile>(file, "events file");
}

void Timeline::commit() {
  if (events_) events_->commit();
}

void Timeline::attach(World &world) {
  world.on_event([this](const Event &e) { record(e); });
}

void Timeline::record(const Event &e, const std::vector<HudText> *rows) {
  if (out_) std::fprintf(out_, "%s\n", event_text(e).c_str());
  if (events_) events_->write(event_json(e, rows) + '\n');
  for (auto &[type, n] : counts_)
    if (type == e.type) return void(++n);
  counts_.emplace_back(e.type, 1);
}

void Timeline::watch_hud(World &world) {
  // As in the simulator, the HUD is drawn once a frame has been flown: before it, a vessel
  // may not have all its values yet (an empty mass set in its first pre-step).
  if (world.frame() == 0) return;
  Vessel *focus = world.focus();
  std::vector<HudText> rows;
  if (focus) rows = world.draw_hud(*focus, hud_width_, hud_height_);
  std::string name = focus ? focus->name : std::string();
  // A new focus vessel with the same rows as the last is a change; one without rows, after
  // none, is not.
  bool same = same_rows(rows, hud_rows_) && (name == hud_vessel_ || rows.empty());
  if (same) return;
  hud_vessel_ = name;
  hud_rows_ = std::move(rows);
  record(Event{world.sim_time(), "hud", name, hud_detail(hud_rows_), {}}, &hud_rows_);
}

std::size_t Timeline::count(std::string_view type) const {
  for (const auto &[t, n] : counts_)
    if (t == type) return n;
  return 0;
}

}  // namespace vk::host
