/*
 * Passes the fields of an Airframe record to the host through three functions that keep no state;
 * the caller holds the tank and thruster handles.
 */
#include "frame/airframe.h"

#include "frame/attitude_thrusters.h"
#include "frame/lift_table.h"

namespace vk {

void set_drag_and_inertia(const VESSEL &vessel, const Airframe &a) {
  vessel.SetCW(a.cw_z_pos, a.cw_z_neg, a.cw_x, a.cw_y);
  vessel.SetWingAspect(a.wing_aspect);
  vessel.SetWingEffectiveness(a.wing_effectiveness);
  vessel.SetRotDrag(a.rot_drag);
  vessel.SetTrimScale(a.trim_scale);
  vessel.SetPMI(a.pmi);
  vessel.SetCrossSections(a.cross_sections);
  vessel.SetSize(a.size);
}

void set_camera_lift_touchdown(const VESSEL &vessel, const Airframe &a) {
  vessel.SetCameraOffset(a.camera_offset);
  // Not read from the record, so every airframe set up here shares one lift function.
  vessel.SetLiftCoeffFunc(lift_coefficient);
  vessel.SetTouchdownPoints(a.touchdown[0], a.touchdown[1], a.touchdown[2]);
}

// Taking the arrays by reference makes the compiler reject buffers of other lengths.
void create_tank_and_thrusters(const VESSEL &vessel, const Airframe &a, PROPELLANT_HANDLE &tank,
                               THRUSTER_HANDLE (&thrusters)[34],
                               THRUSTER_HANDLE (&group_buffer)[4]) {
  // Must come first, since the next call takes this handle; a tank_mass of 500 gives 500 of 500.
  tank = vessel.CreatePropellantResource(a.tank_mass, a.tank_mass, 1.0);
  create_attitude_thrusters(vessel, a.attitude_thrust, a.isp, tank, thrusters, group_buffer);
}

}  // namespace vk
