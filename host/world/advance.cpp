// Advancing the world by one step: thrust and propellant flow, flight, touchdown and
// lift-off, time, the bodies' motion, landed vessels carried by their body's rotation. The
// vessel record is turned into the physics' input here and its result written back.
#include <cmath>

#include "host/physics/flight.h"
#include "host/world/world_impl.h"

namespace vk::host {

namespace {

Airframe airframe(const Setup &s) {
  Airframe a;
  a.size = s.size;
  for (int i = 0; i < 4; ++i) a.cw[i] = s.cw[i];
  a.cross_sections = s.cross_sections;
  a.pmi = s.pmi;
  a.rot_drag = s.rot_drag;
  a.cog_elev = s.cog_elev;
  a.lift = s.lift;
  a.trim_scale = s.trim_scale;
  a.pitch_moment_scale = s.pitch_moment_scale;
  a.bank_moment_scale = s.bank_moment_scale;
  return a;
}

FlightState flight_state(const VesselState &s) {
  return {s.rpos, s.rvel, s.orientation, s.vrot};
}

void put(VesselState &s, const FlightState &f) {
  s.rpos = f.rpos;
  s.rvel = f.rvel;
  s.orientation = f.orientation;
  s.vrot = f.vrot;
}

std::string degrees(double rad, char positive, char negative) {
  return fixed(std::fabs(rad) / kRadPerDeg, 3) + " deg " + (rad < 0 ? negative : positive);
}

}  // namespace

void World::Impl::update_bodies() {
  ephemeris().update(clock.simt, step_buffers.now, step_buffers.placing);
}

namespace detail {

// The lines of the record that the frame reads: its head (object, callbacks, handle) and the
// lists and state it refers to.
void prefetch_record(const Vessel &v) {
  __builtin_prefetch(&v.callbacks);
  // The lists' heads, and the state's reference after them.
  const char *end = reinterpret_cast<const char *>(&v.components + 1);
  for (const char *p = reinterpret_cast<const char *>(&v.meshes); p <= end; p += 64)
    __builtin_prefetch(p);
}

// What the record points to, once it is at hand: the module object, the state and the lists
// the modules' calls and the physics use every frame.
void prefetch_parts(const Vessel &v) {
  if (v.callbacks) {
    __builtin_prefetch(v.callbacks);
    __builtin_prefetch(reinterpret_cast<const char *>(v.callbacks) + 64);
  }
  __builtin_prefetch(&v.state);
  __builtin_prefetch(reinterpret_cast<const char *>(&v.state) + 64);
  __builtin_prefetch(v.meshes.data());
  __builtin_prefetch(v.propellants.data());
  __builtin_prefetch(v.thrusters.data());
  __builtin_prefetch(v.groups.data());
  __builtin_prefetch(v.animations.data());
}

}  // namespace detail

void World::Impl::advance(double dt) {
  std::vector<Change> &changes = step_buffers.changes;
  changes.clear();
  if (!options.motion) {
    each_stepping([&](Vessel &v) {
      if (!v.firing.empty()) run_engines(v.thrusters, v.propellants, v.setup.empty_mass, dt);
    });
  } else {
    FrameBodies &frame_bodies = step_buffers.bodies;
    frame_bodies.begin(ephemeris(), clock.simt, dt);
    each_stepping([&](Vessel &vessel) {
      Vessel *v = &vessel;
      // Without a firing thruster nothing pushes and nothing burns.
      const double m = v->mass();
      Burn burn = v->firing.empty()
                      ? Burn{{0, 0, 0}, {0, 0, 0}, m, m}
                      : run_engines(v->thrusters, v->propellants, v->setup.empty_mass, dt);
      VesselState &s = v->state;
      FlightInput in{airframe(v->setup), flight_state(s), registry.body_index(s.ref), burn};
      if (s.landed) {
        // A landed vessel stays put until its thrust, along the vertical, beats its weight;
        // it leaves with the velocity of the ground under it.
        if (!s.ref || !lifts_off(in.state, *s.ref, burn)) return;
        s.landed = false;
        s.vrot = in.state.vrot = {0, 0, 0};
        changes.push_back({v->handle(), v, false, {}});
      }
      in.ref = nearest_body(registry.bodies(), frame_bodies.start(), in.ref, in.state);
      s.ref = in.ref >= 0 ? registry.bodies()[in.ref].get() : nullptr;
      FlightResult out = fly(in, frame_bodies);
      for (int i = 0; i < out.lift_faults; ++i)
        diagnose(v, "SetLiftCoeffFunc", "the lift function returned a value that is not finite");
      put(s, out.state);
      if (out.contact) {
        // At rest where the path met the surface: longitude and latitude of the contact point
        // at its time, heading from the vessel's orientation there.
        const Contact &c = *out.contact;
        Body &b = *registry.bodies()[c.body];
        Touchdown t = touchdown(c, b, frame_bodies.at(c.tau)[c.body].rotation);
        s.ref = &b;
        s.rpos = length(c.offset) > 0 ? c.offset : VECTOR3{1, 0, 0};
        s.orientation = c.orientation;
        set_landed(*v, b, t.longitude, t.latitude, heading(*v));
        changes.push_back({v->handle(), v, true, t});
      }
    });
  }
  clock.simt += dt;
  update_bodies();
  // Every landed vessel, those that joined during the frame too, turns with its body.
  const auto &all = registry.vessels();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i + 16 < all.size()) __builtin_prefetch(&all[i + 16]->state);
    if (i + 8 < all.size()) __builtin_prefetch(&all[i + 8]->state.landed);
    Vessel &v = *all[i];
    if (v.state.landed && v.state.ref) refresh_landed(v);
  }
  for (const Change &c : changes) {
    if (!registry.vessel(c.handle) || !c.vessel->state.ref) continue;
    const std::string &body = c.vessel->state.ref->name;
    if (!c.landed) {
      events.emit("liftoff", c.vessel, "lifted off from " + body, {{"body", body}});
      continue;
    }
    // Faster than its class allows is an impact; the vessel comes to rest all the same.
    const Touchdown &t = c.touchdown;
    const double limit = c.vessel->touchdown_limit;
    const bool impact = t.speed() > limit;
    const std::string where =
        " at " + degrees(t.latitude, 'N', 'S') + " " + degrees(t.longitude, 'E', 'W');
    const std::string how = " (" + fixed(t.sink_speed, 2) + " m/s down, " +
                            fixed(t.ground_speed, 2) + " m/s along the ground)";
    std::vector<std::pair<std::string, std::string>> fields{
        {"body", body},
        {"longitude", number(t.longitude / kRadPerDeg)},
        {"latitude", number(t.latitude / kRadPerDeg)},
        {"speed", number(t.speed())},
        {"vertical_speed", number(t.sink_speed)},
        {"horizontal_speed", number(t.ground_speed)}};
    if (impact) {
      fields.push_back({"limit", number(limit)});
      events.emit("impact", c.vessel,
                  "struck " + body + where + ", faster than its " + number(limit) + " m/s" + how,
                  fields);
    } else {
      events.emit("landed", c.vessel, "landed on " + body + where + how, fields);
    }
  }
}

}  // namespace vk::host
