// The loads on a vessel in flight: each contributor gives a force and a torque in the vessel
// frame (x right, y up, z forward; torques about the centre of gravity, the vessel's origin),
// and the integrator sums them. Gravity acts on the centre of gravity and is added by the
// integrator itself.
#pragma once

#include "frame/api/types.h"
#include "host/physics/geometry.h"

namespace vk::host {

// The vessel's make-up as the air sees it.
struct Airframe {
  double size = 1;                  // mean radius, m: the lever of the aerodynamic moments
  double cw[4] = {0, 0, 0, 0};      // drag coefficients: moving forward (+z), backward, x, y
  VECTOR3 cross_sections{1, 1, 1};  // seen along x, y and z, m^2
  VECTOR3 pmi{1, 1, 1};             // principal moments of inertia over the mass, m^2
  VECTOR3 rot_drag{0, 0, 0};        // rotational drag coefficient of each axis
  double cog_elev = 0;              // centre of gravity above the ground when landed, m
  LiftCoeffFunc lift = nullptr;     // lift coefficient at an angle of attack
  double trim_scale = 0;            // lift acts trim_scale x size behind the centre of gravity
  double pitch_moment_scale = 0;    // moment about x toward the airflow
  double bank_moment_scale = 0;     // moment about y toward the airflow
};

struct Load {
  VECTOR3 force{0, 0, 0};   // N
  VECTOR3 torque{0, 0, 0};  // N m
};
inline Load operator+(Load a, Load b) {
  return {a.force + b.force, a.torque + b.torque};
}

// The air as the vessel meets it.
struct Airflow {
  double density = 0;         // kg/m^3
  VECTOR3 airspeed{0, 0, 0};  // the vessel's velocity through the air, vessel frame, m/s
};

// Drag along each vessel axis against that axis's airflow, from its drag coefficient (the
// forward one when the vessel moves forward through the air, the backward one when it moves
// backward) and its cross section; lift from the lift function's coefficient at the angle of
// attack, across the airflow in the y-z plane, on the cross section seen along y, acting
// trim_scale x size behind the centre of gravity. Aerodynamic moments turn the vessel's z
// axis toward its airflow: about x, pitch_moment_scale x q x (cross section along y) x size
// x sin(angle of the airflow off z in the y-z plane), about y the same with
// bank_moment_scale and the cross section along x, q being the dynamic pressure.
// A lift function that returns no finite number counts as 0 and adds one to lift_faults.
Load aerodynamics(const Airframe &a, const Airflow &air, int &lift_faults);

// Rotational drag: about each axis a torque against the turn,
//   -rot_drag x density / 2 x size^4 x (airspeed + size x |angular velocity|) x rate,
// the air's resistance to the vessel's sides sweeping through it: linear in the rate while
// the vessel flies through the air, quadratic while it turns in still air.
Load rotational_drag(const Airframe &a, const Airflow &air, VECTOR3 vrot);

}  // namespace vk::host
