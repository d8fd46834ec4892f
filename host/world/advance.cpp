// Advancing the world by one step: thrust and propellant flow, flight, touchdown and
// lift-off, time, the bodies' motion, landed vessels carried by their body's rotation.
#include "host/physics/flight.h"

namespace vk::host {

void World::Impl::advance(double dt) {
  const std::vector<Vessel *> &active = stepping;

  struct Change {
    Vessel *vessel;
    bool landed;  // else lifted off
  };
  std::vector<Change> changes;
  if (!options.motion) {
    for (Vessel *v : active)
      if (registry.vessel(v->handle())) run_engines(*v, dt);
  } else {
    FrameBodies frame_bodies(*this, clock.simt, dt);
    for (Vessel *v : active) {
      if (!registry.vessel(v->handle())) continue;  // a lift function may act on the world
      Drive drive = run_engines(*v, dt);
      if (v->state.landed) {
        // A landed vessel stays put until its thrust, along the vertical, beats its weight;
        // it leaves with the velocity of the ground under it.
        if (!lifts_off(*v, drive)) continue;
        v->state.landed = false;
        v->state.vrot = {0, 0, 0};
        changes.push_back({v, false});
      }
      choose_reference(*this, *v, frame_bodies.start());
      if (std::optional<Contact> contact = fly(*this, *v, drive, frame_bodies)) {
        land(*this, *v, *contact, frame_bodies);
        changes.push_back({v, true});
      }
    }
  }
  clock.simt += dt;
  update_bodies();
  for (auto &vp : registry.vessels())
    if (vp->state.landed && vp->state.ref) refresh_landed(*vp);
  for (const Change &c : changes) {
    if (!registry.vessel(c.vessel->handle()) || !c.vessel->state.ref) continue;
    const std::string &body = c.vessel->state.ref->name;
    if (c.landed)
      events.emit("landed", c.vessel, "landed on " + body, {{"body", body}});
    else
      events.emit("liftoff", c.vessel, "lifted off from " + body, {{"body", body}});
  }
}

}  // namespace vk::host
