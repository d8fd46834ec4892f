// The sample-return demo mission: the bus works its collector and panels and releases the
// capsule, which re-enters, opens both parachutes by altitude and lands.
#include <cmath>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/run/mission.h"
#include "host/run/mission_measures.h"
#include "host/run/telemetry.h"
#include "host/run/text_format.h"
#include "host/world/flight_data.h"
#include "sample_return/indices.h"

namespace vk::sample_return {
namespace {

using namespace vk::host;

// The bus spreads its panels, works its collector and releases the capsule on its entry;
// the capsule opens both parachutes by altitude, lands and lays the second one down.
class SampleReturnMission : public Mission {
 public:
  // Each vessel's flight data once a frame, for what the checks read of it.
  void observe(World &world) override {
    // The capsule is found only after its release, under the bus's name plus "-SRC"; until then
    // src is null and the code below must allow for it.
    const Vessel *bus = world.find_vessel("VELKOR"), *src = world.find_vessel("VELKOR-SRC");
    if (bus) {
      // Its altitude counts once the capsule is away.
      const FlightData b =
          flight_data(world, *bus, src ? kStateGroup | kMechanismsGroup : kMechanismsGroup);
      // The collector starts at 0, so a return to 0 counts only after 1 has been seen. Without
      // that order the first frame would already pass as stowed again.
      double c = anim(b, bus::kCollectorAnim);
      if (c >= 1) collector_out_ = true;
      if (collector_out_ && c <= 0) collector_back_ = true;
      if (src) bus_lowest_ = std::fmin(bus_lowest_, b[Q::altitude]);
    }
    if (!src) return;
    const FlightData d = flight_data(world, *src, kStateGroup | kMechanismsGroup);
    double t = world.sim_time(), h = d[Q::altitude], speed = d[Q::ground_speed];
    // A negative time means not yet seen, so these three values come from the first frame that
    // finds the capsule and are then kept.
    if (release_t_ < 0) release_t_ = t, release_alt_ = h, release_speed_ = speed;
    if (h <= 120000 && entry_speed_ < 0) entry_speed_ = speed;
    // MAIN runs from 1 down to 0 as the first parachute opens, while DRG runs up from 0 for the
    // second. The first frame off the starting position gives the opening altitude.
    if (std::isnan(first_alt_) && anim(d, capsule::kMainAnim) < 1) first_alt_ = h;
    if (std::isnan(second_alt_) && anim(d, capsule::kDrgAnim) > 0) second_alt_ = h;
    // Overwritten in each frame of flight, so at landing it still holds the speed of the last
    // frame before contact.
    if (!src->state().landed)
      touchdown_speed_ = speed;
    else if (landed_t_ < 0)
      landed_t_ = t;
  }

  // Judges what observe() has gathered together with the vessels' state at the time of the call. A
  // missing vessel ends the report early, because the later checks dereference it.
  Report report(World &world) override {
    Report r;
    const Vessel *bus = world.find_vessel("VELKOR");
    const Vessel *src = world.find_vessel("VELKOR-SRC");
    if (!bus) return r.check(false, "the bus is missing"), r;
    // SOLP is 1 folded and 0 spread, so panels still on their way count as not spread.
    r.check(anim(world, *bus, bus::kPanelsAnim) == 0,
            format("bus: solar panels %s",
                   anim(world, *bus, bus::kPanelsAnim) == 0 ? "spread" : "NOT spread"));
    r.check(collector_out_ && collector_back_,
            collector_back_  ? "bus: particle collector deployed and stowed again"
            : collector_out_ ? "bus: particle collector deployed but NOT stowed again"
                             : "bus: particle collector NOT deployed");
    if (!src) return r.check(false, "the capsule was not released"), r;
    // Passes by itself once the capsule exists; it is there to put the release figures in the
    // report.
    r.check(true, format("capsule released at %.0f s, %.0f km up at %.2f km/s over the ground",
                         release_t_, release_alt_ / 1000, release_speed_ / 1000));
    r.check(!bus->state().landed && bus_lowest_ > 120000,
            format("bus passed the Earth %.0f km above its surface", bus_lowest_ / 1000));
    // Still -1, and so failing, if the capsule was never seen at or below 120 km.
    r.check(entry_speed_ > 0,
            format("capsule entered the atmosphere (120 km) at %.2f km/s over the ground",
                   entry_speed_ / 1000));
    // The bounds are the capsule module's own ceilings. An altitude still NaN compares false, so a
    // parachute that never opened fails here without a test of its own.
    bool first = first_alt_ < 20000 && first_alt_ > 3000;
    bool second = second_alt_ < 3000;
    r.check(first && second, format("first parachute opened at %.1f km, second at %.1f km",
                                    first_alt_ / 1000, second_alt_ / 1000));
    bool laid = anim(world, *src, capsule::kChuteAnim) == 1;
    // The state keeps longitude and latitude in radians; dividing by kRadPerDeg gives degrees.
    if (src->state().landed)
      r.check(laid, format("capsule landed at %.0f s at %.1f m/s over the ground, %s; second "
                           "parachute %s",
                           landed_t_, touchdown_speed_,
                           readable_place(src->state().longitude / kRadPerDeg,
                                          src->state().latitude / kRadPerDeg)
                               .c_str(),
                           laid ? "laid down" : "NOT laid down"));
    else
      r.check(false,
              format("capsule still flying, %.1f km up", value(world, *src, Q::altitude) / 1000));
    return r;
  }

 private:
  bool collector_out_ = false, collector_back_ = false;
  double release_t_ = -1, release_alt_ = 0, release_speed_ = 0;
  // NaN until the parachute is seen to move.
  double first_alt_ = std::nan(""), second_alt_ = std::nan("");
  double touchdown_speed_ = 0, landed_t_ = -1;
  // Starts at infinity so that the first altitude sampled replaces it.
  double bus_lowest_ = HUGE_VAL, entry_speed_ = -1;
};

const MissionRegistration kRegistration{{
    .order = 3,
    .title = "Sample return",
    .name = "sample_return",
    .make = make_mission<SampleReturnMission>,
    .goals = {"first parachute opened at 20.0 km, second at 3.0 km", "second parachute laid down"},
    .events = {"{\"t\":90,\"type\":\"created\",\"vessel\":\"VELKOR-SRC\"",
               "\"type\":\"animation_start\",\"vessel\":\"VELKOR-SRC\",\"detail\":\"animation 1 "
               "moving from "
               "1",
               "\"type\":\"animation_start\",\"vessel\":\"VELKOR-SRC\",\"detail\":\"animation 0 "
               "moving from "
               "0",
               "\"type\":\"landed\",\"vessel\":\"VELKOR-SRC\",\"detail\":\"landed on Earth at "},
    .saved = {{"VELKOR", "CONFIGURATION 1"},
              {"VELKOR", "SRC 0 0.0000"},
              {"VELKOR", "SOLP 0 0.0000"},
              {"VELKOR", "STATUS Orbiting Earth"},
              {"VELKOR-SRC", "STATUS Landed Earth"},
              {"VELKOR-SRC", "DRG 1 1.0000"},
              {"VELKOR-SRC", "MAIN 0 0.0000"},
              {"VELKOR-SRC", "CHUTE 1 1.0000"}},
}};

}  // namespace
}  // namespace vk::sample_return
