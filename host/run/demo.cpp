// The demo missions. Each flies a scenario of Scenarios/Demo with its script to the script's
// last action, prints the timeline, and then says what the mission achieved, measured on the
// world: what moved, what was released, where things landed, where the dishes point.
#include "host/run/demo.h"

#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/run/interrupt.h"
#include "host/run/script.h"
#include "host/run/timeline.h"
#include "host/world/world.h"

namespace vk::host {

namespace {

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

// ---------------------------------------------------------------- measuring the world

// A global point in the vessel's frame.
VECTOR3 local(const Vessel &v, VECTOR3 global) {
  return v.state.orientation.transposed() * (global - v.global_pos());
}

// Velocity relative to the ground turning with the reference body about the global y axis.
double ground_speed(const Vessel &v) {
  const Body *b = v.state.ref;
  double w = b && b->rotation_period != 0 ? 2 * kPi / b->rotation_period : 0;
  VECTOR3 p = v.state.rpos;
  return length(v.state.rvel - VECTOR3{-p.z, 0, p.x} * w);
}

double anim(const Vessel &v, std::size_t index) {
  return index < v.animations.size() ? v.animations[index].state : std::nan("");
}

// Distance in turns between two positions of a full-turn animation.
double turn_error(double state, double target) {
  double d = std::fabs(std::fmod(state - target, 1.0));
  return d > 0.5 ? 1 - d : d;
}

double wrap_turn(double angle) {
  double t = angle / (2 * kPi);
  return t < 0 ? t + 1 : t;
}

// Angle in degrees between two directions.
double angle_between(VECTOR3 a, VECTOR3 b) {
  double c = dot(unit(a), unit(b));
  return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) / kRadPerDeg;
}

bool stream_on(const Vessel &v, std::size_t index) {
  return index < v.streams.size() && v.streams[index].flowing;
}

// ---------------------------------------------------------------- missions

// What a mission achieved, one line per goal.
struct Report {
  bool ok = true;
  std::vector<std::pair<bool, std::string>> lines;
  void check(bool done, std::string text) {
    ok = ok && done;
    lines.emplace_back(done, std::move(text));
  }
};

class Mission {
 public:
  virtual ~Mission() = default;
  virtual void event(const Event &) {}
  virtual void observe(World &) {}  // at every frame boundary
  virtual Report report(World &world) = 0;
};

// The stacked probes deploy, probe B releases probe A, both dishes turn to the Earth.
class ProbesMission : public Mission {
 public:
  void event(const Event &e) override {
    if (e.type == "created" && e.vessel == "Tavrin-A") release_t_ = e.t;
  }

  Report report(World &world) override {
    Report r;
    Vessel *b = world.find_vessel("Tavrin-B");
    Vessel *a = world.find_vessel("Tavrin-A");
    if (!b) return r.check(false, "probe B is missing"), r;
    bool released = a && b->meshes.size() > 1 && b->meshes[1].deleted;
    if (released)
      r.check(true, format("probe A released at %.1f s; now %.1f m from probe B, drifting at "
                           "%.2f m/s; probe B alone at %.0f kg empty",
                           release_t_, length(a->global_pos() - b->global_pos()),
                           length(a->state.rvel - b->state.rvel), b->setup.empty_mass));
    else
      r.check(false, "probe A was not released");
    Body *earth = world.find_body("Earth");
    for (Vessel *v : {b, a}) {
      if (!v || !earth) continue;
      bool deployed = anim(*v, 0) == 1 && anim(*v, 2) == 1;
      VECTOR3 e = local(*v, earth->pos);
      double error = turn_error(anim(*v, 1), wrap_turn(std::atan2(e.x, -e.z))) * 360;
      r.check(deployed && error < 1,
              format("%s: wings, boom, antennas and lens covers %s; dish %.2f deg from the Earth",
                     v->name.c_str(), deployed ? "out" : "NOT all out", error));
    }
    return r;
  }

 private:
  double release_t_ = -1;
};

// The bus spreads its panels, works its collector and releases the capsule on its entry;
// the capsule opens both parachutes by altitude, lands and lays the second one down.
class SampleReturnMission : public Mission {
 public:
  void observe(World &world) override {
    if (Vessel *bus = world.find_vessel("VELKOR")) {
      double c = anim(*bus, 0);
      if (c >= 1) collector_out_ = true;
      if (collector_out_ && c <= 0) collector_back_ = true;
    }
    Vessel *src = world.find_vessel("VELKOR-SRC");
    if (!src) return;
    if (Vessel *bus = world.find_vessel("VELKOR"))
      bus_lowest_ = std::fmin(bus_lowest_, bus->altitude());
    double t = world.sim_time(), h = src->altitude();
    if (release_t_ < 0) release_t_ = t, release_alt_ = h, release_speed_ = ground_speed(*src);
    if (h <= 120000 && entry_speed_ < 0) entry_speed_ = ground_speed(*src);
    if (std::isnan(first_alt_) && anim(*src, 1) < 1) first_alt_ = h;
    if (std::isnan(second_alt_) && anim(*src, 0) > 0) second_alt_ = h;
    if (!src->state.landed)
      touchdown_speed_ = ground_speed(*src);
    else if (landed_t_ < 0)
      landed_t_ = t;
  }

  Report report(World &world) override {
    Report r;
    Vessel *bus = world.find_vessel("VELKOR");
    Vessel *src = world.find_vessel("VELKOR-SRC");
    if (!bus) return r.check(false, "the bus is missing"), r;
    r.check(anim(*bus, 1) == 0,
            format("bus: solar panels %s", anim(*bus, 1) == 0 ? "spread" : "NOT spread"));
    r.check(collector_out_ && collector_back_,
            collector_back_  ? "bus: particle collector deployed and stowed again"
            : collector_out_ ? "bus: particle collector deployed but NOT stowed again"
                             : "bus: particle collector NOT deployed");
    if (!src) return r.check(false, "the capsule was not released"), r;
    r.check(true, format("capsule released at %.0f s, %.0f km up at %.2f km/s", release_t_,
                         release_alt_ / 1000, release_speed_ / 1000));
    r.check(!bus->state.landed && bus_lowest_ > 120000,
            format("bus passed the Earth %.0f km above its surface", bus_lowest_ / 1000));
    r.check(entry_speed_ > 0,
            format("capsule entered the atmosphere (120 km) at %.2f km/s", entry_speed_ / 1000));
    bool first = first_alt_ < 20000 && first_alt_ > 3000;
    bool second = second_alt_ < 3000;
    r.check(first && second, format("first parachute opened at %.1f km, second at %.1f km",
                                    first_alt_ / 1000, second_alt_ / 1000));
    bool laid = anim(*src, 2) == 1;
    if (src->state.landed)
      r.check(laid,
              format("capsule landed at %.0f s at %.1f m/s, %.3f deg N %.3f deg E; second "
                     "parachute %s",
                     landed_t_, touchdown_speed_, src->state.latitude / kRadPerDeg,
                     src->state.longitude / kRadPerDeg, laid ? "laid down" : "NOT laid down"));
    else
      r.check(false, format("capsule still flying, %.1f km up", src->altitude() / 1000));
    return r;
  }

 private:
  bool collector_out_ = false, collector_back_ = false;
  double release_t_ = -1, release_alt_ = 0, release_speed_ = 0;
  double first_alt_ = std::nan(""), second_alt_ = std::nan("");
  double touchdown_speed_ = 0, landed_t_ = -1;
  double bus_lowest_ = HUGE_VAL, entry_speed_ = -1;
};

// The flyby bus deploys antenna and panel and releases the impactor toward the nucleus;
// the impactor strikes, stays fixed, and its plume burns out.
class ImpactorMission : public Mission {
 public:
  void event(const Event &e) override {
    if (e.type == "created" && e.vessel == "HK-Impactor") release_t_ = e.t;
  }

  void observe(World &world) override {
    Vessel *imp = world.find_vessel("HK-Impactor");
    if (!imp) return;
    double t = world.sim_time();
    if (!imp->state.landed) {
      impact_speed_ = ground_speed(*imp);
      return;
    }
    if (impact_t_ < 0) {
      impact_t_ = t;
      body_ = imp->state.ref ? imp->state.ref->name : "?";
      lon_ = imp->state.longitude, lat_ = imp->state.latitude;
    }
    if (stream_on(*imp, 0) && plume_t_ < 0) plume_t_ = t;
    if (imp->propellants.size() > 1 && imp->propellants[1].mass <= 0 && burnout_t_ < 0)
      burnout_t_ = t;
  }

  Report report(World &world) override {
    Report r;
    Vessel *bus = world.find_vessel("HK-Bus");
    Vessel *imp = world.find_vessel("HK-Impactor");
    Body *earth = world.find_body("Earth");
    if (!bus || !earth) return r.check(false, "the bus or the Earth is missing"), r;
    VECTOR3 e = local(*bus, earth->pos);
    double az = turn_error(anim(*bus, 0), wrap_turn(std::atan2(e.x, e.y))) * 360;
    double el_target = std::fmin(1.0, std::atan2(std::hypot(e.x, e.y), e.z) / (0.4 * kPi));
    double el = std::fabs(anim(*bus, 1) - el_target) * 72;
    bool panel = anim(*bus, 2) == 0;
    r.check(az < 1 && el < 1 && panel,
            format("bus: antenna %.2f deg off the Earth in azimuth, %.2f deg in elevation; "
                   "solar panel %s",
                   az, el, panel ? "deployed" : "NOT deployed"));
    if (!imp) return r.check(false, "the impactor was not released"), r;
    r.check(true, format("impactor released at %.0f s", release_t_));
    if (impact_t_ < 0) {
      r.check(false, format("impactor still flying, %.0f m up", imp->altitude()));
      return r;
    }
    const Body *b = imp->state.ref;
    double moved =
        b ? b->radius * std::hypot(imp->state.longitude - lon_, (imp->state.latitude - lat_)) : 0;
    r.check(imp->state.landed && moved < 0.01 && imp->altitude() >= -1e-6,
            format("impactor struck %s at %.0f s at %.2f m/s, %.3f deg N %.3f deg E, and "
                   "stayed there (moved %.3f m since)",
                   body_.c_str(), impact_t_, impact_speed_, lat_ / kRadPerDeg, lon_ / kRadPerDeg,
                   moved));
    double left = imp->propellants.size() > 1 ? imp->propellants[1].mass : -1;
    r.check(plume_t_ >= 0 && burnout_t_ >= 0,
            plume_t_ < 0     ? "the plume never started"
            : burnout_t_ < 0 ? format("plume started at %.0f s, %.2f kg still left", plume_t_, left)
                             : format("plume started at %.0f s and burnt out %.0f s later",
                                      plume_t_, burnout_t_ - plume_t_));
    return r;
  }

 private:
  double release_t_ = -1, impact_t_ = -1, impact_speed_ = 0, plume_t_ = -1, burnout_t_ = -1;
  double lon_ = 0, lat_ = 0;
  std::string body_;
};

// A rocket at each pad runs up its main engine; the umbilical swings away, vent and cloud
// streams switch, the rocket climbs out of the 30 m sphere; the floodlights follow the Sun.
class LaunchSiteMission : public Mission {
 public:
  void observe(World &world) override {
    for (Pad &p : pads_) {
      Vessel *tower = world.find_vessel(p.tower);
      Vessel *rocket = world.find_vessel(p.rocket);
      if (!tower || !rocket) continue;
      double t = world.sim_time();
      bool vent = stream_on(*tower, 0), cloud = stream_on(*tower, 1);
      if (vent) p.vent_on = true;
      if (p.vent_on && !vent && p.vent_off_t < 0) p.vent_off_t = t;
      if (cloud && p.cloud_on_t < 0) p.cloud_on_t = t;
      if (p.cloud_on_t >= 0 && !cloud && p.cloud_off_t < 0) p.cloud_off_t = t;
      if (anim(*tower, 0) > 0 && p.umb_t < 0) p.umb_t = t;
      if (!rocket->state.landed && p.liftoff_t < 0) p.liftoff_t = t;
      if (p.liftoff_t >= 0) p.apex = std::fmax(p.apex, rocket->altitude());
      if (p.liftoff_t >= 0 && rocket->state.landed && p.down_t < 0) {
        p.down_t = t;
        p.down_km = length(rocket->state.rpos - tower->state.rpos) / 1000;
      }
      VECTOR3 probe = tower->global_pos() + tower->state.orientation * VECTOR3{0, 20, 0};
      if (length(rocket->global_pos() - probe) >= 30 && p.clear_t < 0) p.clear_t = t;
      // The floodlights against the Sun's elevation over the structure's horizontal plane.
      bool lit = !tower->lights.empty() && tower->lights[0].active;
      double sun = 90 - angle_between(tower->state.orientation.column(1), -tower->global_pos());
      if (lit != p.lit) (lit ? p.dusk : p.dawn).push_back({t, sun});
      p.lit = lit;
    }
  }

  Report report(World &world) override {
    Report r;
    for (Pad &p : pads_) {
      Vessel *tower = world.find_vessel(p.tower);
      Vessel *rocket = world.find_vessel(p.rocket);
      if (!tower || !rocket) {
        r.check(false, p.tower + " or " + p.rocket + " is missing");
        continue;
      }
      bool launched = p.liftoff_t >= 0 && p.clear_t >= 0;
      std::string flight = p.down_t >= 0 ? format(
                                               "climbed to %.0f km and came down %.0f km "
                                               "away at %.0f s",
                                               p.apex / 1000, p.down_km, p.down_t)
                                         : format("%.0f km up now", rocket->altitude() / 1000);
      r.check(launched, launched ? format("%s lifted off at %.1f s and left the 30 m sphere at "
                                          "%.1f s; %s",
                                          p.rocket.c_str(), p.liftoff_t, p.clear_t, flight.c_str())
                                 : p.rocket + " did NOT leave the 30 m sphere");
      bool umb = p.umb_t >= 0 && anim(*tower, 0) == 1;
      bool streams = p.vent_off_t >= 0 && p.cloud_on_t >= 0 && p.cloud_off_t >= 0;
      r.check(umb && streams,
              format("%s: umbilical %s at %.1f s; vent off at %.1f s; cloud on at %.1f s, off at "
                     "%.1f s; tower %s",
                     p.tower.c_str(), umb ? "swung away" : "NOT swung away", p.umb_t, p.vent_off_t,
                     p.cloud_on_t, p.cloud_off_t,
                     anim(*tower, 1) == 1 ? "rolled back" : "over the pad"));
      bool follow = !p.dusk.empty() && !p.dawn.empty();
      for (const auto &[t, sun] : p.dusk) follow = follow && sun < 1;
      for (const auto &[t, sun] : p.dawn) follow = follow && sun > -1;
      std::string lights;
      for (const auto &[t, sun] : p.dusk)
        lights += format(" on at %.1f h (Sun %.1f deg);", t / 3600, sun);
      for (const auto &[t, sun] : p.dawn)
        lights += format(" off at %.1f h (Sun %.1f deg);", t / 3600, sun);
      if (!lights.empty()) lights.pop_back();
      r.check(follow, p.tower + ": floodlights" + (lights.empty() ? " never switched" : lights));
    }
    return r;
  }

 private:
  struct Pad {
    Pad(std::string t, std::string r) : tower(std::move(t)), rocket(std::move(r)) {}
    std::string tower, rocket;
    bool vent_on = false, lit = false;
    double vent_off_t = -1, cloud_on_t = -1, cloud_off_t = -1, umb_t = -1;
    double liftoff_t = -1, clear_t = -1, apex = 0, down_t = -1, down_km = 0;
    std::vector<std::pair<double, double>> dusk, dawn;  // time, Sun elevation in degrees
  };
  std::vector<Pad> pads_ = {Pad("LPX4-B", "Rocket-B"), Pad("LPX4-A", "Rocket-A")};
};

// The jets stand on their nuclei facing the Sun and flow below a time acceleration of 100.1.
class CometsMission : public Mission {
 public:
  void observe(World &world) override {
    // The streams show the frame just flown, which ran at the time acceleration in force
    // before this boundary's actions.
    for (Jets &j : jets_) {
      Vessel *v = world.find_vessel(j.name);
      if (!v || frame_warp_ <= 0) continue;
      bool flowing = stream_on(*v, 0) && stream_on(*v, 1);
      bool expected = frame_warp_ < 100.1;
      (flowing ? j.on_at : j.off_at).push_back(frame_warp_);
      if (flowing != expected) ++j.wrong;
      ++j.frames;
    }
    frame_warp_ = world.time_acceleration();
  }

  Report report(World &world) override {
    Report r;
    Body *sun = world.find_body("Sun");
    for (Jets &j : jets_) {
      Vessel *v = world.find_vessel(j.name);
      if (!v || !sun || !v->state.ref) {
        r.check(false, j.name + " or its nucleus is missing");
        continue;
      }
      VECTOR3 nucleus = v->state.ref->pos;
      double off = angle_between(v->global_pos() - nucleus, sun->pos - nucleus);
      r.check(
          v->state.landed && off < 0.5,
          format("%s: %s on %s, %.3f deg from the point facing the Sun", j.name.c_str(),
                 v->state.landed ? "standing" : "NOT standing", v->state.ref->name.c_str(), off));
      r.check(j.wrong == 0 && !j.on_at.empty() && !j.off_at.empty(),
              format("%s: jets on at time acceleration %s, off at %s (%d of %d frames otherwise)",
                     j.name.c_str(), factors(j.on_at).c_str(), factors(j.off_at).c_str(), j.wrong,
                     j.frames));
    }
    return r;
  }

 private:
  static std::string factors(std::vector<double> seen) {
    std::vector<double> distinct;
    for (double f : seen) {
      bool known = false;
      for (double d : distinct) known = known || d == f;
      if (!known) distinct.push_back(f);
    }
    if (distinct.empty()) return "none";
    std::string out;
    for (double f : distinct) out += (out.empty() ? "" : ", ") + format("%g", f);
    return out;
  }
  struct Jets {
    explicit Jets(std::string n) : name(std::move(n)) {}
    std::string name;
    std::vector<double> on_at, off_at;
    int wrong = 0, frames = 0;
  };
  std::vector<Jets> jets_ = {Jets("Jets-A"), Jets("Jets-B")};
  double frame_warp_ = 0;
};

struct MissionEntry {
  const char *title;
  const char *scenario;  // under Scenarios/
  const char *script;
  std::unique_ptr<Mission> (*make)();
};

template <class M>
std::unique_ptr<Mission> make() {
  return std::make_unique<M>();
}

const MissionEntry kMissions[] = {
    {"Twin observatory probes", "Demo/probes.scn", "Demo/probes.script", make<ProbesMission>},
    {"Sample return", "Demo/sample_return.scn", "Demo/sample_return.script",
     make<SampleReturnMission>},
    {"Impactor", "Demo/impactor.scn", "Demo/impactor.script", make<ImpactorMission>},
    {"Launch site", "Demo/launch_site.scn", "Demo/launch_site.script", make<LaunchSiteMission>},
    {"Comet nuclei", "Demo/comets.scn", "Demo/comets.script", make<CometsMission>},
};

Report fly_mission(const MissionEntry &entry, std::FILE *out, const WorldOptions &options) {
  std::unique_ptr<Mission> mission = entry.make();
  Timeline timeline(out);  // outlives the world that reports to it
  World world(options);
  timeline.attach(world);
  world.on_event([&](const Event &e) { mission->event(e); });
  std::filesystem::path script_file =
      world.find_file(std::filesystem::path("Scenarios") / entry.script);
  if (script_file.empty()) throw InputError(entry.script, 0, "no such script file");
  ScriptRunner runner(read_script(script_file), [&](const Event &e) { timeline.record(e); });
  world.load_scenario(entry.scenario);
  FlightEnd how = fly(world, runner, runner.last_time(), 0.1, [&] {
    timeline.watch_hud(world);
    mission->observe(world);
  });
  Report r = mission->report(world);
  if (how != FlightEnd::Reached)
    r.check(false, how == FlightEnd::Interrupted
                       ? std::string("stopped by ") + signal_name(interrupt_signal())
                       : "stopped at the frame limit");
  if (!world.diagnostics().empty())
    r.check(false, format("%zu diagnostics, the first: %s", world.diagnostics().size(),
                          world.diagnostics().front().text().c_str()));
  return r;
}

}  // namespace

int run_demo(std::FILE *out, const WorldOptions &options) {
  int reached = 0, count = 0;
  for (const MissionEntry &entry : kMissions) {
    ++count;
    std::fprintf(out, "\n== %s: %s with %s\n", entry.title, entry.scenario, entry.script);
    Report r;
    try {
      r = fly_mission(entry, out, options);
    } catch (const std::exception &e) {
      r.check(false, e.what());
    }
    std::fprintf(out, "-- %s %s\n", entry.title,
                 r.ok ? "reached its end:" : "did NOT reach its end:");
    for (const auto &[done, text] : r.lines)
      std::fprintf(out, "   %s %s\n", done ? "+" : "!", text.c_str());
    if (r.ok) ++reached;
    if (interrupt_signal()) break;
  }
  std::fprintf(out, "\n%d of %d missions reached their end\n", reached, count);
  if (int sig = interrupt_signal()) return 128 + sig;
  return reached == count ? 0 : 1;
}

}  // namespace vk::host
