// The impactor demo mission: the flyby bus deploys and releases the impactor, which strikes
// the nucleus, stays where it struck and runs its plume until the propellant is spent.
#include <cmath>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/run/mission.h"
#include "host/run/mission_measures.h"
#include "host/run/telemetry.h"
#include "host/run/text_format.h"
#include "host/world/flight_data.h"
#include "impactor/indices.h"

namespace vk::impactor {
namespace {

using namespace vk::host;

// The flyby bus deploys antenna and panel and releases the impactor toward the nucleus;
// the impactor strikes, stays fixed, and its plume burns out.
class ImpactorMission : public Mission {
 public:
  void event(const Event &e) override {
    if (e.type == "created" && e.vessel == "HK-Impactor") release_t_ = e.t;
  }

  // Follows the impactor from its release; the times and the place are latched once, while the
  // flight speed is overwritten.
  void observe(World &world) override {
    const Vessel *imp = world.find_vessel("HK-Impactor");
    if (!imp) return;
    double t = world.sim_time();
    if (!imp->state().landed) {
      // Overwritten on every call in flight, so what remains after touchdown is the last speed
      // seen before it.
      impact_speed_ = value(world, *imp, Q::ground_speed);
      return;
    }
    // The first landed call fixes the time and place; report() measures later drift from them.
    if (impact_t_ < 0) {
      impact_t_ = t;
      body_ = imp->state().ref ? imp->state().ref->name : "?";
      lon_ = imp->state().longitude, lat_ = imp->state().latitude;
    }
    // Reached only once landed, so a plume lit between 4 m and 3 m up is timed from the first
    // landed call, not from ignition.
    if (stream_on(*imp, craft::kPlumeStream) && plume_t_ < 0) plume_t_ = t;
    // The size test must come first, as it guards the index into propellants.
    if (imp->propellants.size() > craft::kPlumeTank &&
        imp->propellants[craft::kPlumeTank].mass <= 0 && burnout_t_ < 0)
      burnout_t_ = t;
  }

  Report report(World &world) override {
    Report r;
    const Vessel *bus = world.find_vessel("HK-Bus");
    const Vessel *imp = world.find_vessel("HK-Impactor");
    Body *earth = world.find_body("Earth");
    if (!bus || !earth) return r.check(false, "the bus or the Earth is missing"), r;
    VECTOR3 e = local(*bus, earth->pos);
    // Both angles are fractions of a turn, so the factor 360 gives degrees.
    double az =
        turn_error(anim(world, *bus, bus::kHgaAzimuthAnim), wrap_turn(std::atan2(e.x, e.y))) * 360;
    // Same clamp as on the bus: an Earth 90 degrees off +z gives 90 / 72 = 1.25, cut to 1, so a
    // dish at its stop counts as on target.
    double el_target = std::fmin(1.0, std::atan2(std::hypot(e.x, e.y), e.z) / (0.4 * kPi));
    double el = std::fabs(anim(world, *bus, bus::kHgaElevationAnim) - el_target) * 72;
    // The panel travels from 1 to 0, so exactly 0 means fully open and a position on the way
    // fails.
    bool panel = anim(world, *bus, bus::kPanelAnim) == 0;
    r.check(az < 1 && el < 1 && panel,
            format("bus: antenna %.2f deg off the Earth in azimuth, %.2f deg in elevation; "
                   "solar panel %s",
                   az, el, panel ? "deployed" : "NOT deployed"));
    if (!imp) return r.check(false, "the impactor was not released"), r;
    r.check(true, format("impactor released at %.0f s", release_t_));
    if (impact_t_ < 0) {
      r.check(false, format("impactor still flying, %.0f m up", value(world, *imp, Q::altitude)));
      return r;
    }
    const Body *b = imp->state().ref;
    // Longitude and latitude are in radians, so the radius turns the change into metres; without a
    // reference body the drift counts as 0.
    double moved =
        b ? b->radius * std::hypot(imp->state().longitude - lon_, (imp->state().latitude - lat_))
          : 0;
    r.check(imp->state().landed && moved < 0.01 && value(world, *imp, Q::altitude) >= -1e-6,
            format("impactor struck %s at %.0f s at %.2f m/s over the ground, %s, and "
                   "stayed there (moved %.3f m since)",
                   body_.c_str(), impact_t_, impact_speed_,
                   readable_place(lon_ / kRadPerDeg, lat_ / kRadPerDeg).c_str(), moved));
    double left =
        imp->propellants.size() > craft::kPlumeTank ? imp->propellants[craft::kPlumeTank].mass : -1;
    r.check(plume_t_ >= 0 && burnout_t_ >= 0,
            plume_t_ < 0     ? "the plume never started"
            : burnout_t_ < 0 ? format("plume started at %.0f s, %.2f kg still left", plume_t_, left)
                             : format("plume started at %.0f s and burnt out %.0f s later",
                                      plume_t_, burnout_t_ - plume_t_));
    return r;
  }

 private:
  // -1 means not yet seen, since 0 is a valid simulation time; the tests for < 0 depend on it.
  double release_t_ = -1, impact_t_ = -1, impact_speed_ = 0, plume_t_ = -1, burnout_t_ = -1;
  double lon_ = 0, lat_ = 0;
  std::string body_;
};

// The goals repeat wording from report(), so a changed format string must be changed here too. The
// 10 s follow from 1 kg of plume propellant at 0.1 kg/s.
const MissionRegistration kRegistration{{
    .order = 4,
    .title = "Impactor",
    .name = "impactor",
    .make = make_mission<ImpactorMission>,
    .goals = {"impactor struck Kerrin-B", "plume started at 340 s and burnt out 10 s later"},
    .events = {"{\"t\":5,\"type\":\"created\",\"vessel\":\"HK-Impactor\"",
               "\"type\":\"impact\",\"vessel\":\"HK-Impactor\",\"detail\":\"struck Kerrin-B at ",
               "\"type\":\"stream\",\"vessel\":\"HK-Impactor\",\"detail\":\"stream 0 on\""},
    .saved = {{"HK-Bus", "CONFIGURATION 1"},
              {"HK-Bus", "SOLP 0 0.0000"},
              {"HK-Impactor", "STATUS Landed Kerrin-B"},
              // the steering burn took its share of the 8 kg
              {"HK-Impactor", "PRPLEVEL 0:0.7"}},
}};

}  // namespace
}  // namespace vk::impactor
