// Advancing the world by one step: thrust and propellant flow, flight, touchdown and
// lift-off, time, the bodies' motion, landed vessels carried by their body's rotation. The
// vessel record is turned into the physics' input here and its result written back.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "host/physics/flight.h"
#include "host/world/world_impl.h"

namespace vk::host {

namespace {

// A held turn starts the step at its declared rate, which the step keeps.
FlightState flight_state(const VesselState &s) {
  return {s.rpos, s.rvel, s.orientation, s.turn_held ? s.held_rate : s.vrot, s.turn_held};
}

void put(VesselState &s, const FlightState &f) {
  s.rpos = f.rpos;
  s.rvel = f.rvel;
  s.orientation = f.orientation;
  s.vrot = f.vrot;
}

bool same_bits(const BodyAxes &a, const BodyAxes &b) {
  auto same = [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  };
  if (a.tilted != b.tilted || !same(a.angle, b.angle) || !same(a.rate, b.rate)) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!same(a.axes.m[i][j], b.axes.m[i][j])) return false;
  return true;
}

std::string degrees(double rad, char positive, char negative) {
  return fixed(std::fabs(rad) / kRadPerDeg, 3) + " deg " + (rad < 0 ? negative : positive);
}

}  // namespace

void World::Impl::update_bodies(const std::vector<BodyMotion> *known) {
  const Ephemeris e = ephemeris();
  std::vector<BodyMotion> &now = step_buffers.now;
  if (known)
    now = *known;
  else
    e.at(clock.simt, now, step_buffers.scratch);
  // A body that turns is no longer still: its landed vessels are placed anew.
  std::vector<const Body *> &still = step_buffers.still;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (!same_bits(registry.bodies()[i]->orientation, now[i].orientation))
      std::erase(still, registry.bodies()[i].get());
  e.place(now);
  step_buffers.kept.keep(e, clock.simt, now);
}

namespace detail {

// The lines of the record that the modules' calls read: its head (object, callbacks, handle,
// the blocks it points to) and the heads of the lists they use every frame.
void prefetch_record(const Vessel &v) {
  __builtin_prefetch(&v.callbacks);
  const char *end = reinterpret_cast<const char *>(&v.animations + 1) - 1;
  for (const char *p = reinterpret_cast<const char *>(&v.meshes); p <= end; p += 64)
    __builtin_prefetch(p);
  __builtin_prefetch(end);
}

// What the record points to, once its lines are at hand, and the state in the hot block: the
// module object, the state and the lists the modules' calls use every frame.
void prefetch_parts(const VesselHot &h, const Vessel &v) {
  if (v.callbacks) {
    __builtin_prefetch(v.callbacks);
    __builtin_prefetch(reinterpret_cast<const char *>(v.callbacks) + 64);
  }
  __builtin_prefetch(&h.state);
  __builtin_prefetch(reinterpret_cast<const char *>(&h.state) + 64);
  __builtin_prefetch(v.meshes.data());
  __builtin_prefetch(v.propellants.data());
  __builtin_prefetch(v.thrusters.data());
  __builtin_prefetch(v.groups.data());
  __builtin_prefetch(v.animations.data());
}

namespace {

// The lines of the hot block the flight reads: its head, the state but for the landed place,
// and the specific force it writes.
void prefetch_hot(const VesselHot &h) {
  const char *p = reinterpret_cast<const char *>(&h);
  for (const char *q = p; q < reinterpret_cast<const char *>(&h.state.longitude); q += 64)
    __builtin_prefetch(q);
  __builtin_prefetch(&h.specific_force);
}

}  // namespace

}  // namespace detail

namespace {

// Whether a vessel's flight through the step can ask no module: without a lift function, or
// staying above its reference body's air the whole step.
bool asks_no_module(const FlightInput &in, const Body *ref, double dt) {
  return !in.airframe.lift || above_air(in, ref, dt);
}

}  // namespace

// The first half of a vessel's flight: its engines, its lift-off and its reference body.
// False when it stays on the ground.
bool World::Impl::prepare_flight(VesselHot &h, const FrameBodies &bodies, double dt,
                                 FlightInput &in, Flight &f) {
  // Without a firing thruster nothing pushes and nothing burns.
  const double m = h.mass();
  in.burn = h.firing ? run_engines({h.thrusters, h.thruster_count},
                                   {h.propellants, h.propellant_count}, h.empty_mass, dt)
                     : Burn{{0, 0, 0}, {0, 0, 0}, m, m};
  VesselState &s = h.state;
  in.airframe = *h.airframe;
  in.state = flight_state(s);
  in.ref = registry.body_index(s.ref);
  if (s.landed) {
    // A landed vessel stays put until its thrust, along the vertical, beats its weight; it
    // leaves with the velocity of the ground under it.
    if (!s.ref || !lifts_off(in.state, *s.ref, in.burn)) return false;
    s.landed = false;
    s.vrot = in.state.vrot = {0, 0, 0};
    f.lifted = true;
  }
  in.ref = nearest_body(bodies, in.ref, in.state);
  s.ref = in.ref >= 0 ? registry.bodies()[in.ref].get() : nullptr;
  return true;
}

// The second half: the flight, and where it ends on a surface, the touchdown.
void World::Impl::finish_flight(VesselHot &h, FrameBodies &bodies, const FlightInput &in,
                                Flight &f) {
  finish_flight(h, bodies, f, fly(in, bodies));
}

void World::Impl::finish_flight(VesselHot &h, FrameBodies &bodies, Flight &f,
                                const FlightResult &out) {
  VesselState &s = h.state;
  f.lift_faults = out.lift_faults;
  h.specific_force = out.specific_force;
  put(s, out.state);
  if (!out.contact) return;
  // A contact faster than light is no touchdown: the vessel keeps that state, which stops the
  // run as a state no scenario holds.
  if (!(length(out.contact->vel) <= kSpeedOfLight)) {
    s.rpos = out.contact->offset;
    s.rvel = out.contact->vel;
    s.ref = registry.bodies()[out.contact->body].get();
    return;
  }
  // At rest where the path met the surface: longitude and latitude of the contact point at
  // its time, heading from the vessel's orientation there.
  const Contact &c = *out.contact;
  Body &b = *registry.bodies()[c.body];
  f.touchdown = touchdown(c, b, bodies.at(c.tau)[c.body].orientation);
  s.ref = &b;
  s.rpos = length(c.offset) > 0 ? c.offset : VECTOR3{1, 0, 0};
  s.orientation = c.orientation;
  Vessel &v = *h.record;
  set_landed(v, b, f.touchdown.longitude, f.touchdown.latitude, heading(v));
  f.landed = true;
}

void World::Impl::fly_all(double dt) {
  // The vessels fly on the workers, each on its own (those that only coast a lane's worth at
  // a time): a vessel's flight reads the bodies and changes only that vessel. A flight that may ask
  // a module (a lift function in the air) waits for this thread, where the modules run, and is
  // flown after the others in creation order. Every number of workers gives the same result.
  const std::size_t n = stepping.size();
  flights.resize(n);
  waiting.resize(n);
  part_bodies.resize(static_cast<std::size_t>(workers.threads()));
  // The step starts where the last one ended, unless the bodies were changed since.
  const Ephemeris e = ephemeris();
  const std::vector<BodyMotion> *start = step_buffers.kept.at(e, clock.simt);
  for (FrameBodies &b : part_bodies) b.begin(e, clock.simt, dt, start);
  // The vessels that only coast go in lanes, one set per worker and reference body.
  coast_lanes.resize(part_bodies.size());
  for (std::vector<CoastLanes> &part : coast_lanes) {
    part.resize(registry.bodies().size());
    for (std::size_t k = 0; k < part.size(); ++k) part[k].begin(static_cast<int>(k));
  }
  auto first_half = [&](int part, std::size_t begin, std::size_t end) {
    FrameBodies &bodies = part_bodies[static_cast<std::size_t>(part)];
    std::vector<CoastLanes> &lanes = coast_lanes[static_cast<std::size_t>(part)];
    FlightInput in;  // filled anew for each vessel
    for (std::size_t i = begin; i < end; ++i) {
      // The flight reads the hot block and what it points to: the airframe and, to sum the
      // mass and run the engines, the propellant and the thrusters.
      if (i + 16 < end) detail::prefetch_hot(*stepping[i + 16].hot);
      if (i + 8 < end) {
        const VesselHot &ahead = *stepping[i + 8].hot;
        __builtin_prefetch(ahead.propellants);
        __builtin_prefetch(ahead.airframe);  // shared by many: most often at hand
        if (ahead.firing) __builtin_prefetch(ahead.thrusters);
      }
      Flight &f = flights[i];
      f.lifted = f.waits = f.landed = false;
      f.lift_faults = 0;
      VesselHot &h = *stepping[i].hot;
      if (!registry.vessel(stepping[i].handle) || !prepare_flight(h, bodies, dt, in, f)) continue;
      if (!asks_no_module(in, h.state.ref, dt)) {
        f.waits = true;
        waiting[i] = in;
      } else if (std::optional<FlightResult> out = fly_unless_plain_coast(in, bodies)) {
        finish_flight(h, bodies, f, *out);
      } else {
        // Stepped with the others that coast about its body, a lane's worth at a time,
        // while their records are at hand.
        CoastLanes &l = lanes[static_cast<std::size_t>(in.ref)];
        l.add(in, i);
        if (l.full()) coast(l, bodies);
      }
    }
    for (CoastLanes &l : lanes)
      if (l.size() > 0) coast(l, bodies);
  };
  workers.run(n, first_half);
  FrameBodies &here = part_bodies.front();
  std::vector<Change> &changes = step_buffers.changes;
  for (std::size_t i = 0; i < n; ++i) {
    Flight &f = flights[i];
    if (!f.waits || !registry.vessel(stepping[i].handle)) continue;
    Vessel &v = *stepping[i].vessel;
    finish_flight(*stepping[i].hot, here, waiting[i], f);
    for (int k = 0; k < f.lift_faults; ++k)
      diagnose(&v, "SetLiftCoeffFunc", "the lift function returned a value that is not finite");
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Flight &f = flights[i];
    Vessel *v = stepping[i].vessel;
    if (f.lifted) changes.push_back({stepping[i].handle, v, false, {}});
    if (f.landed) changes.push_back({stepping[i].handle, v, true, f.touchdown});
  }
}

void World::Impl::coast(CoastLanes &lanes, FrameBodies &bodies) {
  // Fewer than a block fly one by one, to the same bits.
  const bool together = lanes.size() >= CoastLanes::kBlock;
  if (together) lanes.step(bodies);
  for (std::size_t j = 0; j < lanes.size(); ++j) {
    const std::size_t i = lanes.id(j);
    const FlightInput &in = lanes.input(j);
    finish_flight(
        *stepping[i].hot, bodies, flights[i],
        together && lanes.stepped(j) ? coasted(in, lanes.rpos(j), lanes.rvel(j)) : fly(in, bodies));
  }
  lanes.clear();
}

void World::Impl::advance(double dt, double end) {
  std::vector<Change> &changes = step_buffers.changes;
  changes.clear();
  if (!options.motion) {
    // The record's lines are fetched for the modules' passes: the firing list is at hand.
    each_stepping([&](Vessel &v, VesselHot &h) {
      if (!v.firing.empty()) run_engines(v.thrusters, v.propellants, h.empty_mass, dt);
    });
  } else {
    fly_all(dt);
  }
  const double start = clock.simt;
  clock.simt = end;
  // With motion the flight placed the bodies at the step's end already.
  const FrameBodies *flown = options.motion ? &part_bodies.front() : nullptr;
  const bool known = flown && flown->t0() == start && flown->t0() + flown->dt() == end;
  update_bodies(known ? &flown->end() : nullptr);
  // Every landed vessel, those that joined during the frame too, turns with its body; on a
  // body that did not turn since they were last placed they stay.
  std::vector<const Body *> &still = step_buffers.still;
  const Body *last = nullptr;
  bool turned = true;
  registry.each_state([](const VesselState &s) { return s.landed && s.ref; },
                      [&](Vessel &, VesselState &s) {
                        if (s.ref != last) {
                          last = s.ref;
                          turned = std::find(still.begin(), still.end(), last) == still.end();
                        }
                        refresh_landed(s, turned);
                      });
  still.clear();
  for (const auto &b : registry.bodies()) still.push_back(b.get());
  for (const Change &c : changes) {
    if (!registry.vessel(c.handle) || !c.vessel->state().ref) continue;
    const std::string &body = c.vessel->state().ref->name;
    if (!c.landed) {
      events.emit(c.vessel, EventOf<"liftoff">("lifted off from " + body).text("body", body));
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
    // The touchdown's fields, alike for a landing and an impact.
    auto touchdown = [&](auto event) {
      event.text("body", body)
          .number("longitude", t.longitude / kRadPerDeg)
          .number("latitude", t.latitude / kRadPerDeg)
          .number("speed", t.speed())
          .number("vertical_speed", t.sink_speed)
          .number("horizontal_speed", t.ground_speed);
      return event;
    };
    if (impact)
      events.emit(c.vessel,
                  touchdown(EventOf<"impact">("struck " + body + where + ", faster than its " +
                                              number(limit) + " m/s" + how))
                      .number("limit", limit));
    else
      events.emit(c.vessel, touchdown(EventOf<"landed">("landed on " + body + where + how)));
  }
}

}  // namespace vk::host
