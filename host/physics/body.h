// A celestial body of the host's world, and where the bodies are at a given time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/api/types.h"
#include "host/physics/atmosphere.h"
#include "host/physics/geometry.h"

namespace vk::host {

struct Body {
  std::string name;
  double mass = 0;               // kg
  double radius = 0;             // mean radius, m
  double rotation_period = 0;    // sidereal, s; 0: does not rotate
  double rotation_offset = 0;    // rotation angle at simulation time 0, rad
  VECTOR3 pos{0, 0, 0};          // global position, m
  VECTOR3 vel{0, 0, 0};          // global velocity, m/s
  const Body *parent = nullptr;  // the body it orbits, resolved when the body is added
  Atmosphere atmosphere;
  double rotation = 0;  // current rotation angle about global +y, rad

  // A circular orbit about the parent (set_circular_orbit): at simulation time t the body
  // lies at orbit_offset from the parent turned by orbit_rate * (t - orbit_epoch) about
  // orbit_axis. Bodies without one stay where they are put. Orbits move only in worlds with
  // motion.
  bool orbiting = false;
  VECTOR3 orbit_offset{0, 0, 0};  // from the parent at orbit_epoch, m
  VECTOR3 orbit_axis{0, 1, 0};    // unit normal of the orbit, right-handed with the motion
  double orbit_rate = 0;          // rad/s
  double orbit_epoch = 0;         // simulation time, s

  OBJHANDLE handle() const { return reinterpret_cast<OBJHANDLE>(const_cast<Body *>(this)); }
  double gm() const { return kGravitationalConstant * mass; }
  // Angular rate of the rotation about global +y, rad/s.
  double spin() const { return rotation_period != 0 ? kTwoPi / rotation_period : 0; }
  // Velocity of the surface (and of the air, which turns with it) at r from the centre.
  VECTOR3 surface_velocity(VECTOR3 r) const { return {-spin() * r.z, 0, spin() * r.x}; }

  static constexpr double kGravitationalConstant = 6.67430e-11;  // m^3 / (kg s^2)
};

// The bodies of a world in their order; a body's parent is one of them.
using Bodies = std::vector<std::unique_ptr<Body>>;

// Index of a body in the list, -1 for none.
int index_of(const Bodies &bodies, const Body *b);

// Gives body a circular orbit about parent through its present position (at simulation time
// epoch), in the plane and sense of its present velocity relative to the parent, at the rate
// of the parent's gravity. The velocity's speed is not used: see circular_speed_error.
void set_circular_orbit(Body &body, const Body &parent, double epoch = 0);
// How far the present velocity relative to the parent is from that orbit's velocity, as a
// fraction of the circular speed (0: the velocity describes the orbit exactly).
double circular_speed_error(const Body &body, const Body &parent);

// A body at one moment.
struct BodyMotion {
  VECTOR3 pos{0, 0, 0}, vel{0, 0, 0}, acc{0, 0, 0};  // global
  double rotation = 0;
};

// Where the bodies are at any simulation time. They keep the calendar's time, so that a
// scenario saved and read again (its date then being the new world's start) finds them where
// they were.
struct Ephemeris {
  const Bodies &bodies;
  double start_mjd;  // the date at simulation time 0
  bool motion;       // orbits move; else every body stays where it is, turning

  // Every body at simulation time t, in the order of bodies. placing is scratch space: a
  // caller that asks every frame keeps it (and out) between calls, and nothing is allocated
  // once they have grown to the number of bodies.
  void at(double t, std::vector<BodyMotion> &out, std::vector<char> &placing) const;
  void at(double t, std::vector<BodyMotion> &out) const;
  // Moves every body to now, the bodies at one time as at() gives them.
  void place(const std::vector<BodyMotion> &now) const;
};

// What the ephemeris reads of a body: while it and the date stay the same, the bodies at a
// time computed before are the bodies at that time. Numbers compare by their bits.
struct BodyCourse {
  const Body *body = nullptr, *parent = nullptr;
  bool orbiting = false;
  double numbers[17] = {};  // position, velocity, rotation, orbit

  static BodyCourse of(const Body &b);
  bool operator==(const BodyCourse &o) const;
};

// The bodies at one time, kept to be used again: the step that starts where the last one
// ended, and the move of the bodies to a step's end that the step computed already.
class BodiesAt {
 public:
  // Keeps now, the bodies of the ephemeris at time t, with what their course was.
  void keep(const Ephemeris &e, double t, const std::vector<BodyMotion> &now);
  // The bodies at time t if they were kept for t and nothing of their course has changed
  // since (a body added, removed or edited, another date), else null.
  const std::vector<BodyMotion> *at(const Ephemeris &e, double t) const;
  void forget() { kept_ = false; }

 private:
  bool kept_ = false;
  double t_ = 0, start_mjd_ = 0;
  bool motion_ = false;
  std::vector<BodyCourse> courses_;
  std::vector<BodyMotion> now_;
};

}  // namespace vk::host
