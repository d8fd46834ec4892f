// Advancing the world by one step: time, body rotation, propellant flow, landed vessels.
#include <cmath>

#include "host/world_impl.h"

namespace vk::host {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

// The angle is computed afresh from simt at every call, so rounding does not build up over steps.
// With offset 0 and a period of 86400 s, simt 21600 gives a quarter turn, pi/2. A period of 0
// keeps the offset and avoids the division.
void World::Impl::update_bodies() {
  for (auto &b : bodies)
    b->rotation = b->rotation_period != 0
                      ? std::fmod(b->rotation_offset + kTwoPi * simt / b->rotation_period, kTwoPi)
                      : b->rotation_offset;
}

void World::Impl::advance(double dt) {
  // Propellant flow: level x maximum thrust / (specific impulse x efficiency) per second.
  for (auto &vp : vessels) {
    Vessel &v = *vp;
    // Vessels whose first frame is still to come burn nothing, yet the landed loop below still
    // covers them.
    if (v.first_frame > frame) continue;
    for (Thruster &t : v.thrusters) {
      // Must come before the lookup and the division below: a negative propellant index has no
      // entry, and isp is a divisor.
      if (t.level <= 0 || t.max_thrust <= 0 || t.isp <= 0 || t.propellant < 0) continue;
      Propellant &p = v.propellants[t.propellant];
      // Level 0.5 of 10000 N at isp 2500 and efficiency 1 drains 2 units a second.
      double rate = t.level * t.max_thrust / (t.isp * (p.efficiency > 0 ? p.efficiency : 1));
      p.mass = std::fmax(0.0, p.mass - rate * dt);
    }
  }
  // simt has to move first, as update_bodies derives the angles from it.
  simt += dt;
  update_bodies();
  for (auto &vp : vessels)
    if (vp->state.landed && vp->state.ref) refresh_landed(*vp);
}

void World::Impl::report_changes() {
  // Returning here leaves the remembered states untouched, so changes made meanwhile are compared
  // at the first call that has a listener.
  if (listeners.empty()) return;
  for (std::size_t i = 0; i < vessels.size(); ++i) {
    Vessel &v = *vessels[i];
    std::vector<double> &last = last_animation_states[i];
    // last holds, per animation, its state and whether it moved in the previous frame.
    if (last.size() < 2 * v.animations.size()) {
      std::size_t old = last.size() / 2;
      last.resize(2 * v.animations.size());
      // New animations start from initial_state, so one that has already left it is reported as
      // started.
      for (std::size_t a = old; a < v.animations.size(); ++a) {
        last[2 * a] = v.animations[a].initial_state;
        last[2 * a + 1] = 0;
      }
    }
    for (std::size_t a = 0; a < v.animations.size(); ++a) {
      double state = v.animations[a].state;
      // States 0, 0.5, 1, 1 over four calls give a start at the second, from 0, and a stop at the
      // fourth.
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
      bool flowing = v.thrusters[st.thruster].level > 0;
      if (flowing != st.flowing)
        emit("stream", &v, "stream " + std::to_string(s) + (flowing ? " on" : " off"),
             {{"stream", std::to_string(s)}, {"flowing", flowing ? "true" : "false"}});
      st.flowing = flowing;
    }
  }
}

}  // namespace vk::host
