/*
 * Collects a run into a record that a web page can play back, and builds that page. Each frame
 * samples every vessel into its own track, where steady stretches of altitude and speed are
 * thinned out and the HUD is stored only when it changes. Events are listed beside the tracks. At
 * the end the record is turned into JSON and placed in a page template together with the glTF
 * scene. Producing the JSON leaves the recorder unchanged, so it can be done more than once.
 */
#include "host/run/replay.h"

#include "host/base/page_text.h"
#include "host/run/telemetry.h"
#include "host/run/timeline.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace vk::host {

namespace {

// A sample is kept when altitude or speed moved by more than this since the last one kept,
// and at least once a minute; the page draws straight lines between kept samples.
constexpr double kAltitudeStep = 1.0;    // m
// Added to the fixed step, so the tolerance grows with height: at 100 km it is 1 m + 10 m = 11 m.
constexpr double kAltitudeShare = 1e-4;  // of the altitude
constexpr double kSpeedStep = 0.1;       // m/s
constexpr double kLongestGap = 60;       // s

std::string colour_css(COLORREF c) {
  // Exactly "#rrggbb" and the terminating zero.
  char text[8];
  // A COLORREF holds red in its lowest byte and blue in the third, the reverse of CSS order:
  // 0x0080ff becomes "#ff8000".
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(c & 0xff),
                static_cast<unsigned>((c >> 8) & 0xff), static_cast<unsigned>((c >> 16) & 0xff));
  return text;
}

std::string base64(const std::string &bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes becomes four characters, so 4 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char matter: where char is signed, a byte above 127 would be
    // sign-extended and spill ones over the other bytes.
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], digits[n & 63]};
  }
  // One byte is left over. "M" is 77, whose upper six bits give 19 (T) and lower two bits give 16
  // (Q), hence "TQ==".
  if (i + 1 == bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned n =
        static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
  }
  return out;
}

}  // namespace

ReplayRecorder::ReplayRecorder(int hud_width, int hud_height)
    : hud_width_(hud_width), hud_height_(hud_height) {}

void ReplayRecorder::event(const Event &e) {
  // The text is worked out now, and the raw fields are kept beside it for record_json to write
  // out.
  events_.push_back({e.t, std::string(e.type.name()), e.vessel, event_what(e), e.fields()});
}

ReplayRecorder::Track &ReplayRecorder::track(const World &world, const Vessel &v) {
  // Vessels are matched by name, so one that disappears and returns under the same name continues
  // its old track.
  for (Track &t : tracks_)
    if (t.name == v.name) return t;
  Track t;
  t.name = v.name;
  t.class_name = v.class_name;
  t.size = v.setup.size;
  // The time of the first frame boundary that saw the vessel, which for a vessel present from the
  // start is the start of the record.
  t.created = world.sim_time();
  tracks_.push_back(std::move(t));
  return tracks_.back();
}

void ReplayRecorder::keep(Track &tr, double t, double altitude, double speed) {
  Samples &s = tr.samples;
  if (!s.t.empty()) {
    double da = std::fabs(altitude - s.altitude.back());
    bool changed = da > kAltitudeStep + kAltitudeShare * std::fabs(altitude) ||
                   std::fabs(speed - s.speed.back()) > kSpeedStep;
    // The sample is held back, not lost: it overwrites the one held before, so only the latest of
    // a steady stretch waits here. The comparison is with the last stored sample, so a slow drift
    // still counts once it adds up.
    if (!changed && t - tr.last_kept_t < kLongestGap) {
      tr.pending = true;
      tr.pending_t = t, tr.pending_alt = altitude, tr.pending_speed = speed;
      return;
    }
    // The last sample of a steady stretch, so that the line bends where the change began.
    if (tr.pending && tr.pending_t > s.t.back()) {
      s.t.push_back(tr.pending_t);
      s.altitude.push_back(tr.pending_alt);
      s.speed.push_back(tr.pending_speed);
    }
  }
  s.t.push_back(t);
  s.altitude.push_back(altitude);
  s.speed.push_back(speed);
  // The one-minute gap is counted from here, the sample that caused the storing, not from the held
  // one put in before it.
  tr.last_kept_t = t;
  tr.pending = false;
}

void ReplayRecorder::frame(World &world) {
  double t = world.sim_time();
  // A flag rather than a special time value marks the first frame, so a run may start at any time.
  if (!started_) start_ = t, started_ = true;
  end_ = t;
  // The first focus seen stays in the record, even if the focus moves later.
  if (const Vessel *f = world.focus(); f && focus_.empty()) focus_ = f->name;
  for (const Vessel *v : world.vessels()) {
    Track &tr = track(world, *v);
    Sample now = sample(world, *v);
    // Overwritten at every frame, so the record names the body of the vessel's last sample.
    tr.body = now.body;
    // A landed vessel counts as standing still, which also keeps tiny ground speeds from storing
    // samples.
    keep(tr, t, now.altitude, now.landed ? 0 : now.ground_speed);
    std::vector<HudText> drawn = hud_as_shown(world, *v, hud_width_, hud_height_);
    std::vector<Row> rows;
    for (const HudText &h : drawn) rows.push_back({h.x, h.y, h.text, h.colour});
    // Text, position and colour must all agree for the HUD to count as unchanged. An entry
    // therefore holds until the time of the next one.
    bool same = !tr.hud.empty() && tr.hud.back().rows.size() == rows.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i)
      same = rows[i].text == tr.hud.back().rows[i].text && rows[i].x == tr.hud.back().rows[i].x &&
             rows[i].y == tr.hud.back().rows[i].y && rows[i].colour == tr.hud.back().rows[i].colour;
    // A HUD that is empty from the beginning needs no entry, but one that becomes empty later
    // does, or the page would go on showing the old text.
    if (!same && !(tr.hud.empty() && rows.empty())) tr.hud.push_back({t, std::move(rows)});
  }
}

std::string ReplayRecorder::record_json() const {
  using nlohmann::json;
  json vessels = json::array();
  for (const Track &tr : tracks_) {
    json hud = json::array();
    for (const Hud &h : tr.hud) {
      json rows = json::array();
      for (const Row &r : h.rows)
        rows.push_back(
            {{"x", r.x}, {"y", r.y}, {"text", r.text}, {"colour", colour_css(r.colour)}});
      hud.push_back({{"t", h.t}, {"rows", rows}});
    }
    // A copy, because this method is const and the held sample is added only for the output. It
    // carries the line of a vessel that ended in a steady stretch on to its last frame.
    Samples s = tr.samples;
    if (tr.pending && (s.t.empty() || tr.pending_t > s.t.back())) {
      s.t.push_back(tr.pending_t);
      s.altitude.push_back(tr.pending_alt);
      s.speed.push_back(tr.pending_speed);
    }
    vessels.push_back({{"name", tr.name},
                       {"class", tr.class_name},
                       {"body", tr.body},
                       {"size", tr.size},
                       {"created", tr.created},
                       {"hud", hud},
                       {"moving", moving_span(s.t, s.altitude, s.speed)},
                       {"series", {{"t", s.t}, {"altitude", s.altitude}, {"speed", s.speed}}}});
  }
  json events = json::array();
  for (const Item &e : events_) {
    json item = {{"t", e.t}, {"type", e.type}, {"vessel", e.vessel}, {"text", e.text}};
    // The event's own fields are written beside the four common keys, and a field with the same
    // name as one of them replaces it.
    for (const auto &[key, value] : e.fields) item[key] = value;
    events.push_back(item);
  }
  json record = {{"start", start_}, {"end", end_},          {"hudSize", {hud_width_, hud_height_}},
                 {"focus", focus_}, {"sceneTimeOffset", 0}, {"vessels", vessels},
                 {"events", events}};
  // Invalid UTF-8 in a vessel's text is replaced rather than refused.
  return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ReplayRecorder::page(const std::filesystem::path &page_template,
                                 const std::string &title, const std::string &glb) const {
  // Opened in binary so that the template's line endings come through unchanged on every platform.
  std::ifstream in(page_template, std::ios::binary);
  if (!in) throw std::runtime_error(page_template.string() + ": cannot read the page template");
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The scene is binary, so it is embedded as base64, whose alphabet has no "<" that could end the
  // script element early.
  return fill(html, {{"@TITLE@", html_text(title)},
                     {"@RECORD@", "<script type=\"application/json\" id=\"replay-record\">" +
                                      script_json(record_json()) +
                                      "</script>\n<script type=\"application/octet-stream\" "
                                      "id=\"replay-scene\">" +
                                      base64(glb) + "</script>"}});
}

}  // namespace vk::host
