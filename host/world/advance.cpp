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
      if (live_vessels.count(v->handle())) run_engines(*v, dt);
  } else {
    FrameBodies frame_bodies(*this, simt, dt);
    for (Vessel *v : active) {
      if (!live_vessels.count(v->handle())) continue;  // a lift function may act on the world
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
  simt += dt;
  update_bodies();
  for (auto &vp : vessels)
    if (vp->state.landed && vp->state.ref) refresh_landed(*vp);
  for (const Change &c : changes) {
    if (!live_vessels.count(c.vessel->handle()) || !c.vessel->state.ref) continue;
    const std::string &body = c.vessel->state.ref->name;
    if (c.landed)
      emit("landed", c.vessel, "landed on " + body, {{"body", body}});
    else
      emit("liftoff", c.vessel, "lifted off from " + body, {{"body", body}});
  }
}

void World::Impl::report_changes() {
  if (listeners.empty()) return;
  for (std::size_t i = 0; i < vessels.size(); ++i) {
    Vessel &v = *vessels[i];
    std::vector<double> &last = last_animation_states[i];
    // last holds, per animation, its state and whether it moved in the previous frame.
    if (last.size() < 2 * v.animations.size()) {
      std::size_t old = last.size() / 2;
      last.resize(2 * v.animations.size());
      for (std::size_t a = old; a < v.animations.size(); ++a) {
        last[2 * a] = v.animations[a].initial_state;
        last[2 * a + 1] = 0;
      }
    }
    for (std::size_t a = 0; a < v.animations.size(); ++a) {
      double state = v.animations[a].state;
      bool moving = state != last[2 * a];
      bool was_moving = last[2 * a + 1] != 0;
      if (moving && !was_moving)
        emit("animation_start", &v,
             "animation " + std::to_string(a) + " moving from " + fixed(last[2 * a], 4),
             {{"animation", std::to_string(a)}, {"state", number(last[2 * a])}});
      if (!moving && was_moving)
        emit("animation_stop", &v,
             "animation " + std::to_string(a) + " stopped at " + fixed(state, 4),
             {{"animation", std::to_string(a)}, {"state", number(state)}});
      last[2 * a] = state;
      last[2 * a + 1] = moving ? 1 : 0;
    }
    for (std::size_t s = 0; s < v.streams.size(); ++s) {
      Stream &st = v.streams[s];
      if (st.kind != Stream::Exhaust) continue;
      // A stream shows its thruster's output: none once the thruster's resource is spent.
      const Thruster &t = v.thrusters[st.thruster];
      bool flowing = t.level > 0 && (t.propellant < 0 || v.propellants[t.propellant].mass > 0);
      if (flowing != st.flowing)
        emit("stream", &v, "stream " + std::to_string(s) + (flowing ? " on" : " off"),
             {{"stream", std::to_string(s)}, {"flowing", flowing ? "true" : "false"}});
      st.flowing = flowing;
    }
  }
}

}  // namespace vk::host
