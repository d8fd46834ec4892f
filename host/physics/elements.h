// Osculating orbital elements about a body, and the state they describe.
//
// The elements are measured against the body's equator, given as its axes in global
// coordinates (equator_axes). Angles are in radians; the undefined ones take a fixed value:
// - equatorial orbit (inclination 0 or pi): the node lies on the equator's reference axis
//   (node 0), and the argument of periapsis is measured from that axis;
// - circular orbit (eccentricity 0): the periapsis lies on the node (argument of periapsis
//   0), and the true anomaly is measured from the node;
// - both: the true anomaly is the angle from the reference axis in the sense of the motion.
// An orbit counts as equatorial below 1e-11 rad of inclination (or of its supplement), and as
// circular below an eccentricity of 1e-11.
#pragma once

#include <string>

#include "host/physics/geometry.h"

namespace vk::host {

struct Body;

struct Elements {
  double a = 0;              // semi-major axis, m; negative for a hyperbola, infinite for
                             // a parabola
  double e = 0;              // eccentricity
  double i = 0;              // inclination, 0 to pi (above pi/2: retrograde)
  double node = 0;           // longitude of the ascending node, 0 to 2 pi
  double arg_periapsis = 0;  // argument of periapsis, 0 to 2 pi
  double true_anomaly = 0;   // 0 to 2 pi on an ellipse, -pi to pi on a hyperbola
};

// A position and velocity relative to a body's centre, in global axes.
struct StateVectors {
  VECTOR3 pos{0, 0, 0};  // m
  VECTOR3 vel{0, 0, 0};  // m/s
};

// The axes of an equator in global coordinates, as the columns of a matrix: column 0 the
// reference axis in the equator (node 0), column 1 the axis 90 degrees east of it, column 2
// the north pole. The three form a right-handed set (the global frame itself is left-handed,
// so the matrix's determinant is -1).
using EquatorAxes = Mat3;

// A body's equator: for one that turns about the global +y axis, reference axis global +x,
// then global +z, north pole global +y; for a tilted one (the Earth) the reference axis is
// its equator's ascending node on the global x-z plane, the equinox of the date.
EquatorAxes equator_axes(const Body &body);

// Elements of the orbit through pos and vel (relative to the body's centre, global axes)
// about a body of gravitational parameter gm (m^3/s^2). With no angular momentum (a fall
// straight down or up, or at rest) the plane is undefined: e is 1, inclination and node 0,
// the argument of periapsis 0 and the true anomaly the angle of the position from the
// reference axis in the equator's plane; the semi-major axis still follows from the energy.
Elements elements_from_state(VECTOR3 pos, VECTOR3 vel, double gm, const EquatorAxes &equator);

// What keeps elements from describing an orbit, or "" when they do: a not finite, a = 0,
// e < 0, e = 1 (a parabola has no semi-major axis), a of the wrong sign for e (positive
// below 1, negative above), a hyperbola's true anomaly beyond its asymptotes.
std::string elements_problem(const Elements &el);

// The state on the orbit the elements describe, at their true anomaly. The elements must
// pass elements_problem.
StateVectors state_from_elements(const Elements &el, double gm, const EquatorAxes &equator);

// Distances from the body's centre, m, and the period, s. A hyperbola's (and a parabola's)
// apoapsis and period are infinite; a parabola's periapsis is not in its elements (NaN).
double periapsis_distance(const Elements &el);
double apoapsis_distance(const Elements &el);
double orbital_period(const Elements &el, double gm);

}  // namespace vk::host
