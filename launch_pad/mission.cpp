// The launch-site demo mission: a rocket lifts off from each pad while the service structures
// swing their umbilicals away, switch their streams and light up at dusk.
#include <cmath>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/run/mission.h"
#include "host/run/mission_measures.h"
#include "host/run/text_format.h"
#include "host/world/flight_data.h"
#include "launch_pad/indices.h"

namespace vk::launch_pad {
namespace {

using namespace vk::host;

// The time of day of a date, "hh:mm".
std::string clock_time(double mjd) {
  // Rounds the day fraction to whole minutes; the last % 1440 turns 23:59:40, which rounds up to
  // 1440, into 00:00 instead of 24:00.
  const int minutes = static_cast<int>(std::lround((mjd - std::floor(mjd)) * 1440)) % 1440;
  return format("%02d:%02d", minutes / 60, minutes % 60);
}

// A rocket at each pad runs up its main engine; the umbilical swings away, vent and cloud
// streams switch, the rocket climbs out of the 30 m sphere; the floodlights follow the Sun.
class LaunchSiteMission : public Mission {
 public:
  // Latches the first time of each step of a launch, per pad; a pad whose tower or rocket is
  // missing is skipped for that call.
  void observe(World &world) override {
    for (Pad &p : pads_) {
      const Vessel *tower = world.find_vessel(p.tower);
      const Vessel *rocket = world.find_vessel(p.rocket);
      if (!tower || !rocket) continue;
      double t = world.sim_time();
      bool vent = stream_on(*tower, kVentStream), cloud = stream_on(*tower, kCloudStream);
      if (vent) p.vent_on = true;
      // Off counts only after the vent has been seen on, so a vent that never ran leaves
      // vent_off_t at -1.
      if (p.vent_on && !vent && p.vent_off_t < 0) p.vent_off_t = t;
      if (cloud && p.cloud_on_t < 0) p.cloud_on_t = t;
      // Only the end of the first cloud is kept. The tower stops it when the arm reaches 0.9 or
      // the engine level falls to 0.
      if (p.cloud_on_t >= 0 && !cloud && p.cloud_off_t < 0) p.cloud_off_t = t;
      if (anim(world, *tower, kUmbAnim) > 0 && p.umb_t < 0) p.umb_t = t;
      if (!rocket->state().landed && p.liftoff_t < 0) p.liftoff_t = t;
      if (p.liftoff_t >= 0) p.apex = std::fmax(p.apex, value(world, *rocket, Q::altitude));
      // A rocket still waiting on its pad is landed too, so a landing counts only after a
      // lift-off.
      if (p.liftoff_t >= 0 && rocket->state().landed && p.down_t < 0) {
        p.down_t = t;
        p.down_km = length(rocket->state().rpos - tower->state().rpos) / 1000;
      }
      // The same point, 20 m up the structure's y axis, and the same 30 m as the launch watch in
      // ServiceTower; change them together, or clear_t no longer marks when the tower loses sight
      // of the rocket.
      VECTOR3 probe = tower->global_pos() + tower->state().orientation * VECTOR3{0, 20, 0};
      if (length(rocket->global_pos() - probe) >= 30 && p.clear_t < 0) p.clear_t = t;
      // The floodlights against the Sun's elevation over the structure's horizontal plane.
      bool lit = !tower->lights.empty() && tower->lights[kFirstFloodlight].active;
      // Column 1 is the structure's up axis and the Sun sits at the global origin, so minus the
      // position points at it. A Sun 60 degrees from up stands at 90 - 60 = 30 degrees; below the
      // horizon the value is negative.
      double sun = 90 - angle_between(tower->state().orientation.column(1), -tower->global_pos());
      // Records changes only. p.lit starts false, so lights already on at the first call count as
      // a dusk switch.
      if (lit != p.lit) (lit ? p.dusk : p.dawn).push_back({t, sun, world.mjd()});
      p.lit = lit;
    }
  }

  Report report(World &world) override {
    Report r;
    for (Pad &p : pads_) {
      const Vessel *tower = world.find_vessel(p.tower);
      const Vessel *rocket = world.find_vessel(p.rocket);
      if (!tower || !rocket) {
        r.check(false, p.tower + " or " + p.rocket + " is missing");
        continue;
      }
      bool launched = p.liftoff_t >= 0 && p.clear_t >= 0;
      std::string flight =
          p.down_t >= 0 ? format(
                              "climbed to %.0f km and came down %.0f km "
                              "away at %.0f s",
                              p.apex / 1000, p.down_km, p.down_t)
                        : format("%.0f km up now", value(world, *rocket, Q::altitude) / 1000);
      r.check(launched, launched ? format("%s lifted off at %.1f s and left the 30 m sphere at "
                                          "%.1f s; %s",
                                          p.rocket.c_str(), p.liftoff_t, p.clear_t, flight.c_str())
                                 : p.rocket + " did NOT leave the 30 m sphere");
      // Needs the arm at its end stop, exactly 1, while the time printed below is that of its
      // first movement.
      bool umb = p.umb_t >= 0 && anim(world, *tower, kUmbAnim) == 1;
      bool streams = p.vent_off_t >= 0 && p.cloud_on_t >= 0 && p.cloud_off_t >= 0;
      r.check(umb && streams,
              format("%s: umbilical %s at %.1f s; vent off at %.1f s; cloud on at %.1f s, off at "
                     "%.1f s; tower %s",
                     p.tower.c_str(), umb ? "swung away" : "NOT swung away", p.umb_t, p.vent_off_t,
                     p.cloud_on_t, p.cloud_off_t,
                     anim(world, *tower, kTowerAnim) == 1 ? "rolled back" : "over the pad"));
      // At least one switch each way is needed. The tower switches as the Sun crosses 0 degrees,
      // and less than 1 degree of lag is accepted: on at 0.5 passes, on at 3 fails.
      bool follow = !p.dusk.empty() && !p.dawn.empty();
      for (const Switch &s : p.dusk) follow = follow && s.sun < 1;
      for (const Switch &s : p.dawn) follow = follow && s.sun > -1;
      std::string lights;
      for (const Switch &s : p.dusk)
        lights += format(" on at %.1f h (%s UTC, Sun %.1f deg);", s.t / 3600,
                         clock_time(s.mjd).c_str(), s.sun);
      for (const Switch &s : p.dawn)
        lights += format(" off at %.1f h (%s UTC, Sun %.1f deg);", s.t / 3600,
                         clock_time(s.mjd).c_str(), s.sun);
      if (!lights.empty()) lights.pop_back();
      r.check(follow, p.tower + ": floodlights" + (lights.empty() ? " never switched" : lights));
    }
    return r;
  }

 private:
  // A switch of the floodlights: simulation time, the Sun's elevation in degrees, the date.
  struct Switch {
    double t, sun, mjd;
  };
  struct Pad {
    Pad(std::string t, std::string r) : tower(std::move(t)), rocket(std::move(r)) {}
    std::string tower, rocket;
    bool vent_on = false, lit = false;
    // -1 means not yet seen; the tests for < 0 in observe() keep the first time only.
    double vent_off_t = -1, cloud_on_t = -1, cloud_off_t = -1, umb_t = -1;
    double liftoff_t = -1, clear_t = -1, apex = 0, down_t = -1, down_km = 0;
    std::vector<Switch> dusk, dawn;
  };
  // The names must match the vessels in the world, or the pad is reported as missing; the order
  // here is the order of the report.
  std::vector<Pad> pads_ = {Pad("LPX4-B", "Rocket-B"), Pad("LPX4-A", "Rocket-A")};
};

// Stream 1 is the cloud, stream 0 the vent and animation 0 the arm. The cloud comes first, at
// 105.1 s, because an engine level above 0 is enough for it, while the arm and the vent wait for
// more than 0.9.
const MissionRegistration kRegistration{{
    .order = 5,
    .title = "Launch site",
    .name = "launch_site",
    .make = make_mission<LaunchSiteMission>,
    .goals = {"Rocket-B lifted off at 108.1 s", "LPX4-A: umbilical swung away at 123.1 s",
              "LPX4-B: floodlights on at"},
    .events =
        {"{\"t\":105.1,\"type\":\"stream\",\"vessel\":\"LPX4-B\",\"detail\":\"stream 1 on\"",
         "{\"t\":108.1,\"type\":\"liftoff\",\"vessel\":\"Rocket-B\"",
         "{\"t\":108.1,\"type\":\"animation_start\",\"vessel\":\"LPX4-B\",\"detail\":\"animation 0 "
         "moving from 0",
         "{\"t\":108.1,\"type\":\"stream\",\"vessel\":\"LPX4-B\",\"detail\":\"stream 0 off\"",
         "{\"t\":123.1,\"type\":\"liftoff\",\"vessel\":\"Rocket-A\"",
         "\"type\":\"impact\",\"vessel\":\"Rocket-B\",\"detail\":\"struck Earth at ",
         "\"type\":\"light\",\"vessel\":\"LPX4-A\",\"detail\":\"light 2 on\"",
         "\"type\":\"light\",\"vessel\":\"LPX4-A\",\"detail\":\"light 2 off\""},
    .saved = {{"LPX4-B", "UMB 1 1.0000"},
              {"LPX4-B", "TOWER 1 1.0000"},
              {"LPX4-A", "UMB 1 1.0000"},
              {"LPX4-A", "TOWER 1 1.0000"},
              {"Rocket-B", "STATUS Landed Earth"},
              {"Rocket-B", "PRPLEVEL 0:0"}},
}};

}  // namespace
}  // namespace vk::launch_pad
