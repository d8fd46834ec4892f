// Following each vessel through a run and saying what became of it.
#include "host/run/summary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/run/text_format.h"

namespace vk::host {

namespace {

// The whole text has to be a finite number: "12 m" fails on what follows the digits, "nan" and
// "inf" on isfinite(). out may have been overwritten even when the result is false, so callers
// must go by the return value.
bool number_field(const Event &e, const char *name, double &out) {
  const std::string &text = e.field(name);
  if (text.empty()) return false;
  char *end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

}  // namespace

// Finds the track by name or appends a new one, so report() lists vessels in the order in which
// they were first met. A later vessel with the same name continues the earlier one's track.
Summary::Track &Summary::track(const std::string &name) {
  for (Track &t : tracks_)
    if (t.name == name) return t;
  tracks_.push_back({});
  tracks_.back().name = name;
  return tracks_.back();
}

// Takes creation, landing and impact from the events; the other types are ignored, as are events
// without a vessel. What lies between these moments comes from observe().
void Summary::event(const World &world, const Event &e) {
  if (e.vessel.empty()) return;
  if (e.type == "created") {
    Track &t = track(e.vessel);
    t.class_name = e.field("class");
    t.released_by = e.field("by");
    t.created_t = e.t;
  } else if (e.type == "landed" || e.type == "impact") {
    Track &t = track(e.vessel);
    // Starts with the last ground speed that observe() saw before the vessel was down, as a
    // stand-by for events that carry no speed.
    Landing l{e.t, std::string(e.type.name()), e.field("body"), t.last_ground_speed, 0, 0, false};
    // The touchdown's speed, where the event gives it: over the ground and down.
    double down = 0, along = 0;
    l.measured =
        number_field(e, "vertical_speed", down) && number_field(e, "horizontal_speed", along);
    // Both components are needed: 3 m/s down and 4 m/s along give 5 m/s. If either is absent, the
    // sampled speed stays and report() puts "about" before it.
    if (l.measured) l.speed = std::hypot(down, along);
    if (const Vessel *v = world.find_vessel(e.vessel)) {
      Sample s = sample(world, *v);
      l.longitude = s.longitude;
      l.latitude = s.latitude;
    }
    t.landings.push_back(l);
  }
}

// Extremes are those of the moments sampled, so a peak between two calls is not seen.
void Summary::observe(const World &world) {
  for (const Vessel *v : world.vessels()) {
    Sample s = sample(world, *v);
    Track &t = track(v->name);
    // Fills in the class for vessels that had no "created" event, such as those in the scenario
    // from the start.
    if (t.class_name.empty()) t.class_name = v->class_name;
    // The first sample seeds both extremes, so that they begin at a real altitude, and fixes the
    // amount from which propellant use is counted.
    if (!t.sampled) {
      t.sampled = true;
      t.min_alt = t.max_alt = s.altitude;
      t.first_propellant = s.propellant;
    }
    t.min_alt = std::fmin(t.min_alt, s.altitude);
    t.max_alt = std::fmax(t.max_alt, s.altitude);
    t.top_speed = std::fmax(t.top_speed, s.inertial_speed);
    t.last_propellant = s.propellant;
    // Left alone once the vessel is down, so that the speed of the approach is still there when
    // the landing event is handled.
    if (!s.landed) t.last_ground_speed = s.ground_speed;
  }
}

std::vector<Event> Summary::report(const World &world) const {
  std::vector<Event> out;
  for (const Track &t : tracks_) {
    const Vessel *v = world.find_vessel(t.name);
    // A vessel without a releaser counts as part of the scenario unless its creation time is above
    // 0.
    std::string origin =
        t.released_by.empty()
            ? (t.created_t > 0 ? format("created at %.1f s", t.created_t)
                               : std::string("from the scenario"))
            : format("released by %s at %.1f s", t.released_by.c_str(), t.created_t);
    EventOf<"summary"> event("");
    event.text("class", t.class_name).number("created", t.created_t);
    if (!t.released_by.empty()) event.text("released_by", t.released_by);
    std::string text = "(" + t.class_name + ") " + origin;
    for (const Landing &l : t.landings) {
      text += format("; %s %s at %.1f s, %s, at %s%s", l.type == "impact" ? "struck" : "landed on",
                     l.body.c_str(), l.t, readable_place(l.longitude, l.latitude).c_str(),
                     l.measured ? "" : "about ",
                     (readable_speed(l.speed) + " over the ground").c_str());
    }
    // The text tells of every landing, while the fields hold only the last.
    if (!t.landings.empty()) {
      const Landing &l = t.landings.back();
      event.number("landed_t", l.t).text("landed_body", l.body).number("landed_speed", l.speed);
    }
    if (!v) {
      text += "; gone by the end";
    } else if (v->state().landed && v->state().ref) {
      Sample s = sample(world, *v);
      // True if the last recorded landing was on this body at the same place. Otherwise the place
      // is spelled out, which also covers a vessel that stood there from the start and has no
      // landing on record.
      bool still = !t.landings.empty() && t.landings.back().body == s.body &&
                   std::fabs(t.landings.back().longitude - s.longitude) < 1e-6 &&
                   std::fabs(t.landings.back().latitude - s.latitude) < 1e-6;
      text += still ? "; still there at the end"
                    : "; landed on " + s.body + " at the end, " +
                          readable_place(s.longitude, s.latitude);
    } else if (v->state().ref) {
      Sample s = sample(world, *v);
      text += "; flying at the end, " + readable_distance(s.altitude) + " above " + s.body +
              " at " + readable_speed(s.inertial_speed) + " inertial";
    }
    // A track known from events alone has no altitudes, speeds or propellant to give.
    if (t.sampled) {
      text += "; altitude " + readable_distance(t.min_alt) + " to " + readable_distance(t.max_alt) +
              "; top speed " + readable_speed(t.top_speed) + " inertial";
      // The difference between first and last sample, so propellant taken on in between reduces
      // it.
      double used = t.first_propellant - t.last_propellant;
      if (t.first_propellant > 0)
        text += format("; propellant used %.2f kg of %.2f kg", used, t.first_propellant);
      event.number("min_altitude", t.min_alt)
          .number("max_altitude", t.max_alt)
          .number("top_speed", t.top_speed)
          .number("propellant_used", used);
    }
    Event e = event.at(world.sim_time(), t.name);
    e.detail = std::move(text);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace vk::host
