/*
 * Small measures for judging a mission, each worked out from its arguments alone, with no state
 * kept between calls.
 */
#include "host/run/mission_measures.h"

#include <cmath>

#include "host/physics/geometry.h"
#include "host/world/flight_data.h"

namespace vk::host {

VECTOR3 local(const Vessel &v, VECTOR3 global) {
  // A rotation's transpose is its inverse, so this undoes the orientation.
  return v.state().orientation.transposed() * (global - v.global_pos());
}

double anim(const World &world, const Vessel &v, std::size_t index) {
  return anim(flight_data(world, v, kMechanismsGroup), index);
}

double anim(const FlightData &d, std::size_t index) {
  return index < d.animations.size() ? d.animations[index] : std::nan("");
}

bool stream_on(const Vessel &v, std::size_t index) {
  return index < v.streams.size() && v.streams[index].flowing;
}

double turn_error(double state, double target) {
  // The fmod drops whole turns. From 0.95 to 0.05 gives 0.9, and the shorter way round is 0.1.
  double d = std::fabs(std::fmod(state - target, 1.0));
  return d > 0.5 ? 1 - d : d;
}

double wrap_turn(double angle) {
  double t = angle / (2 * kPi);
  return t < 0 ? t + 1 : t;
}

double angle_between(VECTOR3 a, VECTOR3 b) {
  double c = dot(unit(a), unit(b));
  // Rounding can push the cosine of parallel directions just past 1, where acos gives NaN.
  return std::acos(std::fmax(-1.0, std::fmin(1.0, c))) / kRadPerDeg;
}

}  // namespace vk::host
