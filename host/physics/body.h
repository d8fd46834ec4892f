// A celestial body of the host's world, and where the bodies are at a given time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/api/types.h"
#include "host/physics/atmosphere.h"
#include "host/physics/geometry.h"

namespace vk::host {

// Which way a body is turned: its body-fixed axes (x through longitude 0 on the equator, y the
// north pole, z through longitude 90 degrees east) in global axes. A body of the circular
// kind turns about global +y by angle; a tilted one (the Earth of the published models) holds
// its axes as a matrix's columns, angle then being longitude 0's angle along the equator from
// the equator's ascending node on the global x-z plane (the equinox).
struct BodyAxes {
  double angle = 0;  // rad
  bool tilted = false;
  Mat3 axes;        // when tilted
  double rate = 0;  // when tilted: the angular rate about the pole, rad/s

  VECTOR3 pole() const { return tilted ? axes.column(1) : VECTOR3{0, 1, 0}; }
  // A body-fixed vector in global axes, and back.
  VECTOR3 to_global(VECTOR3 fixed) const;
  VECTOR3 to_fixed(VECTOR3 global) const;
};

// The axes of the equator of a pole (global axes), as a matrix's columns: the equator's
// ascending node on the global x-z plane, the axis 90 degrees east of it, the pole. For the
// untilted pole (global +y) the node is global +x.
Mat3 equator_axes_of(VECTOR3 pole);

// Where a body's motion comes from: None, the system file's circular orbit and rotation about
// global +y; else the published model of that body (host/physics/published_bodies.h), which
// for the Earth gives its orientation as well.
enum class Source {
  None,
  Sun,
  Mercury,
  Venus,
  Earth,
  Moon,
  Mars,
  Jupiter,
  Saturn,
  Uranus,
  Neptune
};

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
  // The oblateness of its field: the second zonal harmonic, and the radius that coefficient
  // is referred to, m. A j2 of 0 is a point mass (inside the body, a uniform sphere).
  double j2 = 0;
  double j2_radius = 0;
  Source source = Source::None;
  BodyAxes orientation;  // at the present time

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
  // Angular rate of the rotation about the pole, rad/s.
  double spin() const {
    if (orientation.tilted) return orientation.rate;
    return rotation_period != 0 ? kTwoPi / rotation_period : 0;
  }
  // The unit rotation axis (north pole) in global axes.
  VECTOR3 pole() const { return orientation.pole(); }
  // The angular velocity in global axes, rad/s (the global frame's handedness: the surface
  // moves at cross(r, spin_vector())).
  VECTOR3 spin_vector() const { return pole() * spin(); }
  // Velocity of the surface (and of the air, which turns with it) at r from the centre.
  VECTOR3 surface_velocity(VECTOR3 r) const {
    if (orientation.tilted) return cross(r, spin_vector());
    return {-spin() * r.z, 0, spin() * r.x};
  }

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
  BodyAxes orientation;
};

class PublishedBody;
// What the ephemeris keeps between calls: the bodies being placed, and each published body's
// models with their caches (one caller at a time: each thread keeps its own).
struct EphemerisScratch {
  EphemerisScratch();
  ~EphemerisScratch();
  EphemerisScratch(EphemerisScratch &&) noexcept;
  EphemerisScratch &operator=(EphemerisScratch &&) noexcept;
  std::vector<char> placing;
  std::vector<std::unique_ptr<PublishedBody>> published;  // by body index
};

// Where the bodies are at any simulation time. They keep the calendar's time, so that a
// scenario saved and read again (its date then being the new world's start) finds them where
// they were.
struct Ephemeris {
  const Bodies &bodies;
  double start_mjd;  // the date at simulation time 0
  bool motion;       // orbits move; else every body stays where it is, turning

  // Every body at simulation time t, in the order of bodies. A caller that asks every frame
  // keeps scratch (and out) between calls: nothing is allocated once they have grown to the
  // number of bodies, and a published body's models are read once an hour of its date.
  void at(double t, std::vector<BodyMotion> &out, EphemerisScratch &scratch) const;
  void at(double t, std::vector<BodyMotion> &out) const;
  // Moves every body to simulation time t; now and scratch are kept as above.
  void update(double t, std::vector<BodyMotion> &now, EphemerisScratch &scratch) const;
  // Moves every body to now, the bodies at one time as at() gives them.
  void place(const std::vector<BodyMotion> &now) const;
};

// The bodies at one time as the ephemeris gave them, kept to be used again (a step starts at
// the time the last one ended). They hold while nothing at() reads of a body has changed since
// (its numbers compared by their bits), nor the date, the motion or the list of bodies: then
// at() would give the same bits again.
class BodiesAt {
 public:
  // Keeps now, the bodies of the ephemeris at simulation time t.
  void keep(const Ephemeris &e, double t, const std::vector<BodyMotion> &now);
  // The bodies kept, if they were kept for t and still hold; else null.
  const std::vector<BodyMotion> *at(const Ephemeris &e, double t) const;

  // What at() reads of a body.
  struct Course {
    int parent = -1;
    bool orbiting = false;
    Source source = Source::None;
    double numbers[16] = {};
    bool operator==(const Course &o) const;
  };
  static Course course(const Bodies &bodies, const Body &b);

 private:
  bool kept_ = false;
  double t_ = 0, start_mjd_ = 0;
  bool motion_ = false;
  std::vector<Course> courses_;
  std::vector<BodyMotion> now_;
};

}  // namespace vk::host
