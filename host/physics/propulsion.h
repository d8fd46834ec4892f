// Thrusters and the propellant that feeds them: what they push over one step and what they
// burn.
#pragma once

#include <span>

#include "frame/api/types.h"
#include "host/physics/geometry.h"

namespace vk::host {

struct Propellant {
  PROPELLANT_HANDLE handle = nullptr;  // the name it is known by outside the physics
  double max_mass = 0;
  double mass = 0;
  double efficiency = 1;
};

// What a thruster is, fixed when it is created. Thrusters created alike share one.
struct ThrusterSpec {
  VECTOR3 pos{0, 0, 0};
  VECTOR3 dir{0, 0, 1};
  double max_thrust = 0;
  int propellant = -1;  // index into the vessel's propellants, -1 for none
  double isp = 0;
  double isp_ref = 0;
  double p_ref = 101400;
};

struct Thruster {
  const ThrusterSpec *spec = nullptr;
  THRUSTER_HANDLE handle = nullptr;  // the name it is known by outside the physics
  double level = 0;
};

// What the thrusters do over one step.
struct Burn {
  VECTOR3 force{0, 0, 0};   // vessel frame, N
  VECTOR3 torque{0, 0, 0};  // about the centre of gravity (the vessel's origin), N m
  double m0 = 0, m1 = 0;    // the vessel's mass at the step's start and end, kg
};

// Runs the thrusters for dt: draws their propellant (level x maximum thrust / (specific
// impulse x efficiency) per second) and returns their push and the vessel's mass over the
// step. A thruster pushes only while its resource holds propellant; a resource that runs dry
// within the step feeds its thrusters for the share of the step that its propellant lasts.
Burn run_engines(std::span<const Thruster> thrusters, std::span<Propellant> propellants,
                 double empty_mass, double dt);

// The vessel's mass: its empty mass and all its propellant.
double total_mass(double empty_mass, std::span<const Propellant> propellants);

}  // namespace vk::host
