// What the demo missions' reports measure, beside what the flight data gives (speeds,
// altitudes): positions in a vessel's frame, animation and stream states by index, angles.
#pragma once

#include <cstddef>

#include "host/world/flight_data.h"

namespace vk::host {

// A global point in the vessel's frame.
VECTOR3 local(const Vessel &v, VECTOR3 global);

// State of the vessel's animation of that index, as the flight data has it (derived now, or
// its mechanisms group derived already); NaN when it has none.
double anim(const World &world, const Vessel &v, std::size_t index);
double anim(const FlightData &d, std::size_t index);

// Whether the vessel's stream of that index flows.
bool stream_on(const Vessel &v, std::size_t index);

// Distance in turns between two positions of a full-turn animation.
double turn_error(double state, double target);

// An angle in radians as a position of a full-turn animation, 0 to 1.
double wrap_turn(double angle);

// Angle in degrees between two directions.
double angle_between(VECTOR3 a, VECTOR3 b);

}  // namespace vk::host
