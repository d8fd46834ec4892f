// A vessel's hot block: what the flight reads of it each frame, kept apart from its record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/base/interned.h"
#include "host/physics/loads.h"
#include "host/world/vessel_record.h"

namespace vk::host {

// What the flight reads of a vessel each frame, in one block kept by the registry by the slot
// of the vessel's handle, beside the other vessels' blocks: a pass over many vessels reads
// these lines of each and what they point to (the propellant, the airframe, the thrusters
// while one fires), not the record. Its first line holds the mass's parts, the airframe and
// whether a thruster fires; the state follows, then what the flight writes. The record keeps
// it current (Vessel::refresh_hot, airframe_changed) whenever what it copies changes.
struct alignas(64) VesselHot {
  Propellant *propellants = nullptr;  // the record's lists
  const Thruster *thrusters = nullptr;
  // The airframe as the flight takes it: the one its class set up, shared by every vessel
  // that has it, or the vessel's own once a set-up value changed after; null during set-up.
  const Airframe *airframe = nullptr;
  double empty_mass = 0;
  std::uint32_t propellant_count = 0, thruster_count = 0;
  bool firing = false;  // a thruster's level is above 0

  alignas(64) VesselState state;  // on a line of its own
  // In flight, the acceleration of the last step's loads (all but gravity), global axes,
  // m/s^2; 0 before the first step.
  VECTOR3 specific_force{0, 0, 0};
  Vessel *record = nullptr;  // read only where a flight touches down

  // Empty mass plus all propellant, summed as Vessel::mass() sums it.
  double mass() const {
    double m = empty_mass;
    for (std::uint32_t i = 0; i < propellant_count; ++i) m += propellants[i].mass;
    return m;
  }
};
static_assert(offsetof(VesselHot, state) == 64, "the head is one cache line");
static_assert(sizeof(VesselHot) == 6 * 64);

// What makes an airframe what it is, for the world's one copy of each alike.
inline void write_key(RecordKey &k, const Airframe &a) {
  k << a.size << a.cw << a.cross_sections << a.pmi << a.rot_drag << a.cog_elev << a.lift
    << a.trim_scale << a.pitch_moment_scale << a.bank_moment_scale;
}

}  // namespace vk::host
