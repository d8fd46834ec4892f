#include "host/physics/elements.h"

#include <cmath>
#include <limits>

#include "host/physics/body.h"

namespace vk::host {

namespace {

constexpr double kUndefined = 1e-11;  // below this, inclination or eccentricity counts as 0
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The angle from unit vector from to unit vector to, about the unit normal, 0 to 2 pi.
double angle_about(VECTOR3 from, VECTOR3 to, VECTOR3 normal) {
  double a = std::atan2(dot(cross(from, to), normal), dot(from, to));
  return a < 0 ? a + kTwoPi : a;
}

double wrap_two_pi(double a) {
  a = fmod_two_pi(a);
  return a < 0 ? a + kTwoPi : a;
}

}  // namespace

EquatorAxes equator_axes(const Body &b) {
  if (b.orientation.tilted) return equator_axes_of(b.pole());
  return Mat3::columns({1, 0, 0}, {0, 0, 1}, {0, 1, 0});
}

Elements elements_from_state(VECTOR3 pos, VECTOR3 vel, double gm, const EquatorAxes &equator) {
  // In the equator's right-handed axes (z the north pole), where the usual formulae hold.
  const Mat3 to_local = equator.transposed();
  const VECTOR3 r = to_local * pos, v = to_local * vel;
  const double rl = length(r), v2 = dot(v, v);
  const VECTOR3 h = cross(r, v);
  const double hl = length(h);
  Elements el;
  const double energy = v2 / 2 - gm / rl;
  el.a = energy != 0 ? -gm / (2 * energy) : kInfinity;
  const VECTOR3 x_axis{1, 0, 0};
  if (!(hl > kUndefined * rl * std::sqrt(v2))) {
    // No plane: a radial orbit.
    el.e = 1;
    el.true_anomaly = wrap_two_pi(std::atan2(r.y, r.x));
    return el;
  }
  const VECTOR3 hn = h / hl;
  const VECTOR3 ev = (r * (v2 - gm / rl) - v * dot(r, v)) / gm;
  el.e = length(ev);
  el.i = std::atan2(std::hypot(hn.x, hn.y), hn.z);
  const double sin_i = std::hypot(hn.x, hn.y);
  // The ascending node: z x h, or the reference axis when the orbit lies in the equator.
  const VECTOR3 node = sin_i > kUndefined ? VECTOR3{-hn.y, hn.x, 0} / sin_i : x_axis;
  el.node = sin_i > kUndefined ? wrap_two_pi(std::atan2(node.y, node.x)) : 0;
  const VECTOR3 periapsis = el.e > kUndefined ? ev / el.e : node;
  el.arg_periapsis = el.e > kUndefined ? angle_about(node, periapsis, hn) : 0;
  el.true_anomaly = angle_about(periapsis, r / rl, hn);
  if (el.e > 1 && el.true_anomaly > kTwoPi / 2) el.true_anomaly -= kTwoPi;
  return el;
}

std::string elements_problem(const Elements &el) {
  if (!std::isfinite(el.a) || !std::isfinite(el.e) || !std::isfinite(el.i) ||
      !std::isfinite(el.node) || !std::isfinite(el.arg_periapsis) ||
      !std::isfinite(el.true_anomaly))
    return "every element must be a finite number";
  if (el.e < 0) return "the eccentricity may not be negative";
  if (el.a == 0) return "the semi-major axis may not be 0";
  if (el.e == 1)
    return "an eccentricity of 1 is a parabola, which has no semi-major axis: give an "
           "ellipse (e < 1) or a hyperbola (e > 1)";
  if (el.e < 1 && el.a < 0) return "an ellipse (e < 1) has a positive semi-major axis";
  if (el.e > 1 && el.a > 0) return "a hyperbola (e > 1) has a negative semi-major axis";
  if (el.e > 1) {
    double nu = std::remainder(el.true_anomaly, kTwoPi);
    double limit = std::acos(-1 / el.e);
    if (!(std::fabs(nu) < limit))
      return "the true anomaly lies beyond the hyperbola's asymptotes, at " +
             std::to_string(limit / kRadPerDeg) + " degrees either side of the periapsis";
  }
  return "";
}

StateVectors state_from_elements(const Elements &el, double gm, const EquatorAxes &equator) {
  const double p = el.a * (1 - el.e * el.e);
  const double cn = std::cos(el.true_anomaly), sn = std::sin(el.true_anomaly);
  const double r = p / (1 + el.e * cn), speed = std::sqrt(gm / p);
  // Periapsis, 90 degrees on in the sense of motion, and the orbit's pole, in the equator's
  // axes: the perifocal frame turned by the node, the inclination and the argument.
  const double cO = std::cos(el.node), sO = std::sin(el.node);
  const double ci = std::cos(el.i), si = std::sin(el.i);
  const double cw = std::cos(el.arg_periapsis), sw = std::sin(el.arg_periapsis);
  const VECTOR3 P{cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si};
  const VECTOR3 Q{-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si};
  const VECTOR3 pos = P * (r * cn) + Q * (r * sn);
  const VECTOR3 vel = P * (-speed * sn) + Q * (speed * (el.e + cn));
  return {equator * pos, equator * vel};
}

double periapsis_distance(const Elements &el) {
  return el.e == 1 && std::isinf(el.a) ? std::numeric_limits<double>::quiet_NaN()
                                       : el.a * (1 - el.e);
}

double apoapsis_distance(const Elements &el) {
  return el.e < 1 ? el.a * (1 + el.e) : kInfinity;
}

double orbital_period(const Elements &el, double gm) {
  return el.e < 1 && el.a > 0 ? kTwoPi * std::sqrt(el.a * el.a * el.a / gm) : kInfinity;
}

}  // namespace vk::host
