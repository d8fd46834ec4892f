// Pointing an appendage at a body.
#pragma once

#include <optional>

#include "frame/api/api.h"

namespace vk {

// The named body's position in the vessel frame, or nothing when the host has no such body.
std::optional<VECTOR3> body_in_vessel_frame(const VESSEL &vessel, const char *body);

// One step of a full-turn axis (one turn per unit) toward target (0 to 1) by at most step,
// the shorter way round. The value is not wrapped: it runs below 0 or above 1 while it
// crosses the seam, and takes the target once within one step of it.
double turn_toward(double current, double target, double step);

}  // namespace vk
