// The 34 attitude thrusters in 12 groups shared by the spacecraft.
#pragma once

#include "frame/api/api.h"

namespace vk {
// Creates the thrusters in index order (t, 2t or 4t each, on tank with isp, reference
// isp 0 and pressure 101400) and the twelve groups; groups of two and four are handed
// over through group_buffer, the single ones through their entry in thrusters.
void create_attitude_thrusters(const VESSEL &vessel, double t, double isp, PROPELLANT_HANDLE tank,
                               THRUSTER_HANDLE (&thrusters)[34],
                               THRUSTER_HANDLE (&group_buffer)[4]);
}  // namespace vk
