/*
 * Finds a body in vessel coordinates and steps an axis value round a circle of length 1.
 */
#include "frame/pointing.h"

#include <cmath>

namespace vk {

std::optional<VECTOR3> body_in_vessel_frame(const VESSEL &vessel, const char *body) {
  OBJHANDLE handle = oapiGetObjectByName(body);
  if (!handle) return std::nullopt;
  VECTOR3 global{0, 0, 0};
  oapiGetGlobalPos(handle, &global);
  VECTOR3 local{0, 0, 0};
  vessel.Global2Local(global, local);
  return local;
}

double turn_toward(double current, double target, double step) {
  const double d = current - target;
  double m = std::fabs(d);
  if (m > 0.5) m = 1 - m;  // distance the other way round the circle
  if (m < step) return target;
  // From 0.9 toward 0.1, d is 0.8 and m is 0.2; d is not below 0.5, so the value steps up, through
  // 1.
  if (d > 0) return d < 0.5 ? current - step : current + step;
  if (d < 0) return d > -0.5 ? current + step : current - step;
  return current;
}

}  // namespace vk
