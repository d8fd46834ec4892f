// A spacecraft's physical make-up and its attitude set, handed to the host at class set-up in
// three steps that a class set-up places around its meshes (and, for a bus, its dock port).
#pragma once

#include "frame/api/api.h"

namespace vk {

struct Airframe {
  double cw_z_pos, cw_z_neg, cw_x, cw_y;  // drag coefficients along +z, -z, x and y
  double wing_aspect;
  double wing_effectiveness;
  VECTOR3 rot_drag;
  double trim_scale;
  VECTOR3 pmi;             // principal moments of inertia per unit mass, m^2
  VECTOR3 cross_sections;  // m^2
  double size;             // m
  VECTOR3 camera_offset;
  VECTOR3 touchdown[3];
  double tank_mass;        // kg: the tank's maximum and first mass, and the start-up refill
  double attitude_thrust;  // N: the base thrust t of the attitude set
  double isp;              // m/s
};

// Drag, wings, rotational drag, trim, inertia, cross sections and size, in this order.
void set_drag_and_inertia(const VESSEL &vessel, const Airframe &a);

// The camera offset, the lift function (the lift table) and the touchdown points.
void set_camera_lift_touchdown(const VESSEL &vessel, const Airframe &a);

// The tank, full, and the attitude thrusters on it.
void create_tank_and_thrusters(const VESSEL &vessel, const Airframe &a, PROPELLANT_HANDLE &tank,
                               THRUSTER_HANDLE (&thrusters)[34],
                               THRUSTER_HANDLE (&group_buffer)[4]);

}  // namespace vk
