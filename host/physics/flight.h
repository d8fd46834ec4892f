// One frame of flight in a world with motion: the pieces that advance() puts together.
#pragma once

#include <optional>
#include <vector>

#include "host/world/world_impl.h"

namespace vk::host {

using BodyMotion = World::Impl::BodyMotion;

// What a vessel's thrusters do over one frame.
struct Drive {
  VECTOR3 force{0, 0, 0};   // vessel frame, N
  VECTOR3 torque{0, 0, 0};  // about the centre of gravity (the vessel's origin), N m
  double m0 = 0, m1 = 0;    // mass at the frame's start and end, kg
};

// Runs the vessel's thrusters for dt: draws their propellant (level x maximum thrust /
// (specific impulse x efficiency) per second) and returns their push. A thruster pushes only
// while its resource holds propellant; a resource that runs dry within the frame feeds its
// thrusters for the share of the frame that its propellant lasts.
Drive run_engines(Vessel &v, double dt);

// The bodies at the times within one frame, tau seconds after its start t0.
class FrameBodies {
 public:
  FrameBodies(const World::Impl &w, double t0, double dt);
  const std::vector<BodyMotion> &at(double tau);
  const std::vector<BodyMotion> &start() const { return start_; }
  const double t0, dt;

 private:
  const World::Impl &w_;
  std::vector<BodyMotion> start_, middle_, end_, other_;
};

// Where a vessel in flight met a body's surface.
struct Contact {
  Body *body = nullptr;
  VECTOR3 offset{0, 0, 0};  // from the body's centre, global axes, on the contact sphere
  double tau = 0;           // seconds into the frame
  Mat3 orientation;
};

// Flies a vessel through one frame: gravity of every body, the drive, the air of its
// reference body, rotation. Stops where the path meets a surface and returns that contact.
std::optional<Contact> fly(World::Impl &w, Vessel &v, const Drive &drive, FrameBodies &bodies);

// ---- touchdown.cpp
// The fraction (0 to 1) of the straight path from a to b, both relative to a sphere's
// centre, at which it first enters the sphere of radius r; nothing if it stays outside.
// A path that starts inside enters at 0 unless it leaves the sphere by its end.
std::optional<double> entry_fraction(VECTOR3 a, VECTOR3 b, double r);
// The radius of the sphere on which a vessel's centre of gravity rests on a body.
double contact_radius(const Vessel &v, const Body &b);
// Makes the reference body the one whose surface is nearest, converting the state to it.
void choose_reference(World::Impl &w, Vessel &v, const std::vector<BodyMotion> &now);
// Whether a landed vessel's thrust, along the vertical, exceeds its weight.
bool lifts_off(const Vessel &v, const Drive &drive);
// Lands the vessel at a contact: longitude and latitude of the contact point at its time,
// heading from the vessel's orientation there.
void land(World::Impl &w, Vessel &v, const Contact &c, FrameBodies &bodies);

}  // namespace vk::host
