// The probes' demo mission: the stack deploys, probe B releases probe A, and both dishes
// turn to the Earth.
#include <cmath>
#include <string>
#include <vector>

#include "host/physics/geometry.h"
#include "host/run/mission.h"
#include "host/run/mission_measures.h"
#include "host/run/text_format.h"
#include "host/world/flight_data.h"
#include "probes/indices.h"

namespace vk::probes {
namespace {

using namespace vk::host;

// The stacked probes deploy, probe B releases probe A, both dishes turn to the Earth.
class ProbesMission : public Mission {
 public:
  // Keeps the creation time of probe A for report() to print; a second creation under that name
  // would overwrite it.
  void event(const Event &e) override {
    if (e.type == "created" && e.vessel == "Tavrin-A") release_t_ = e.t;
  }

  // Adds one check for the release and then one for each probe found. Without probe B there is
  // nothing to measure against, so a single failed check ends the report.
  Report report(World &world) override {
    Report r;
    const Vessel *b = world.find_vessel("Tavrin-B");
    const Vessel *a = world.find_vessel("Tavrin-A");
    if (!b) return r.check(false, "probe B is missing"), r;
    // Probe A existing is not enough: its stacked mesh on probe B must be gone too. The size test
    // has to come before the index, and a true result guarantees that a is not null below.
    bool released = a && b->meshes.size() > kProbeAMesh && b->meshes[kProbeAMesh].deleted;
    if (released)
      r.check(true, format("probe A released at %.1f s; now %.1f m from probe B, drifting at "
                           "%.2f m/s relative to it; probe B alone at %.0f kg empty",
                           release_t_, length(a->global_pos() - b->global_pos()),
                           length(a->state().rvel - b->state().rvel), b->setup.empty_mass));
    else
      r.check(false, "probe A was not released");
    Body *earth = world.find_body("Earth");
    for (const Vessel *v : {b, a}) {
      if (!v || !earth) continue;
      // The comparison is exact, so a mechanism still travelling at 0.99 counts as not out.
      bool deployed = anim(world, *v, kSlpAnim) == 1 && anim(world, *v, kAntAnim) == 1;
      VECTOR3 e = local(*v, earth->pos);
      // Uses the same angle as Probe::point_hga, as a fraction of a turn. With the Earth along +x
      // the target is 0.25; a dish at 0.252 is 0.002 turn, or 0.72 degrees, off and passes the
      // limit of 1.
      double error = turn_error(anim(world, *v, kHgaAnim), wrap_turn(std::atan2(e.x, -e.z))) * 360;
      r.check(deployed && error < 1,
              format("%s: wings, boom, antennas and lens covers %s; dish %.2f deg from the Earth",
                     v->name.c_str(), deployed ? "out" : "NOT all out", error));
    }
    return r;
  }

 private:
  // Seconds; stays -1 until a created event for Tavrin-A arrives.
  double release_t_ = -1;
};

// The goals repeat wording that report() formats, so the two must change together. PLD is expected
// of Tavrin-B only, because a probe without a payload saves just its SLP and ANT lines.
const MissionRegistration kRegistration{{
    .order = 2,
    .title = "Twin observatory probes",
    .name = "probes",
    .make = make_mission<ProbesMission>,
    .goals = {"probe A released at 25.0 s", "Tavrin-A: wings, boom, antennas and lens covers out"},
    .events =
        {"{\"t\":2,\"type\":\"key\",\"vessel\":\"Tavrin-B\",\"detail\":\"not consumed\",\"key\":34",
         "{\"t\":25,\"type\":\"created\",\"vessel\":\"Tavrin-A\"",
         "{\"t\":25.1,\"type\":\"mesh_removed\",\"vessel\":\"Tavrin-B\",\"detail\":\"mesh 1 "
         "\\\"tavrin/tavrin_a\\\" removed\"",
         "{\"t\":25.1,\"type\":\"hud\",\"vessel\":\"Tavrin-B\",\"detail\":\"Remaining dV 246.23 "
         "m/s\"",
         "{\"t\":29,\"type\":\"key\",\"vessel\":\"Tavrin-A\",\"detail\":\"not "
         "consumed\",\"key\":36"},
    .saved = {{"Tavrin-B", "PLD 1"},
              {"Tavrin-B", "SLP 1 1.0000"},
              {"Tavrin-B", "ANT 1 1.0000"},
              {"Tavrin-A", "SLP 1 1.0000"},
              {"Tavrin-A", "ANT 1 1.0000"}},
}};

}  // namespace
}  // namespace vk::probes
