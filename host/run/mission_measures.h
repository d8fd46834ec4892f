// What the demo missions' reports measure of a vessel: positions in a vessel's frame, speeds over
// the ground, animation and stream states by index, angles.
#pragma once

#include <cstddef>

#include "host/world/world.h"

namespace vk::host {

// A global point in the vessel's frame.
VECTOR3 local(const Vessel &v, VECTOR3 global);

// Speed relative to the ground turning with the reference body (ground_velocity), as the
// flight data's ground_speed is in flight.
double ground_speed(const Vessel &v);

// State of the vessel's animation of that index; NaN when it has none.
double anim(const Vessel &v, std::size_t index);

// Whether the vessel's stream of that index flows.
bool stream_on(const Vessel &v, std::size_t index);

// Distance in turns between two positions of a full-turn animation.
double turn_error(double state, double target);

// An angle in radians as a position of a full-turn animation, 0 to 1.
double wrap_turn(double angle);

// Angle in degrees between two directions.
double angle_between(VECTOR3 a, VECTOR3 b);

}  // namespace vk::host
