/*
 * Computes a vessel's flight quantities at one instant, and translates between quantities, their
 * names and their column headings. flight_data() sets every value to NaN and then runs the groups
 * in the caller's bit mask; value() reads one Quantity out of the result. The table of quantities
 * and the array of values are both indexed by Q. Animations and directions to bodies are not in
 * that table: quantity_named() parses them from their names, and value() resolves them against the
 * vessel and world on each read.
 */
#include "host/world/flight_data.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "host/physics/elements.h"
#include "host/physics/loads.h"
#include "host/physics/surface.h"

namespace vk::host {

namespace {

// Stands for a quantity that was not asked for or has no meaning at the moment. Code that cannot
// compute a value simply leaves it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using enum Q;
constexpr FlightGroup S = kStateGroup, A = kAttitudeGroup, O = kOrbitGroup, R = kAeroGroup;

// The one list of quantities: telemetry columns, the manual's table and the names of conditions
// come from it.
constexpr std::array<QuantityInfo, static_cast<std::size_t>(Q::count_)> kQuantities{{
    {t, "t", "s", S, false, true, "simulation time"},
    {mjd, "mjd", "d", S, false, true, "the date, as a modified Julian date (to a millisecond)"},
    {vessel, "vessel", "", S, true, true,
     "the vessel's name (quoted as CSV quotes, should it hold a comma or quote)"},
    {body, "body", "", S, true, true, "its reference body, the one whose surface is nearest"},
    {altitude, "altitude", "m", S, false, true,
     "distance from the body's centre less its mean radius (a landed vessel: its "
     "centre-of-gravity height)"},
    {longitude, "longitude", "deg", S, false, true,
     "east positive, on the body's turning surface, -180 to 180"},
    {latitude, "latitude", "deg", S, false, true, "north positive"},
    {ground_speed, "ground_speed", "m/s", S, false, true,
     "speed relative to the ground below, which turns with the body (the airspeed in still "
     "air); 0 while landed"},
    {inertial_speed, "inertial_speed", "m/s", S, false, true,
     "speed relative to the body's centre in non-turning axes (the size of `RVEL`)"},
    {vertical_speed, "vertical_speed", "m/s", S, false, true,
     "rate of change of the distance from the body's centre, positive up; 0 while landed"},
    {dynamic_pressure, "dynamic_pressure", "Pa", R, false, true,
     "half the air density times the ground speed squared; 0 without air or while landed"},
    {mass, "mass", "kg", S, false, true, "empty mass plus all propellant"},
    {propellant, "propellant", "kg", S, false, true, "all propellant resources together"},
    {status, "status", "", S, true, true, "`landed` or `flying`"},
    {main_level, "main_level", "", S, false, true,
     "the main-engine thruster group's level (the mean of its thrusters), 0 to 1; 0 without "
     "one"},
    {landed, "landed", "", S, false, false, "1 while landed, else 0"},
    {flight_path_angle, "flight_path_angle", "deg", S, false, false,
     "of the velocity over the ground above the local horizon; NaN at rest"},
    {velocity_heading, "velocity_heading", "deg", S, false, false,
     "compass heading of the velocity over the ground, 0 to 360; NaN at rest"},
    {inertial_flight_path_angle, "inertial_flight_path_angle", "deg", S, false, false,
     "of the inertial velocity above the local horizon"},
    {inertial_velocity_heading, "inertial_velocity_heading", "deg", S, false, false,
     "compass heading of the inertial velocity, 0 to 360"},
    {rpos_x, "rpos_x", "m", S, false, false, "position from the body's centre, global x"},
    {rpos_y, "rpos_y", "m", S, false, false, "position from the body's centre, global y"},
    {rpos_z, "rpos_z", "m", S, false, false, "position from the body's centre, global z"},
    {rvel_x, "rvel_x", "m/s", S, false, false, "velocity relative to the body's centre, global x"},
    {rvel_y, "rvel_y", "m/s", S, false, false, "velocity relative to the body's centre, global y"},
    {rvel_z, "rvel_z", "m/s", S, false, false, "velocity relative to the body's centre, global z"},
    {fixed_pos_x, "fixed_pos_x", "m", S, false, false,
     "position in the body's turning axes: x through latitude 0, longitude 0"},
    {fixed_pos_y, "fixed_pos_y", "m", S, false, false,
     "position in the body's turning axes: y along its axis, to the north"},
    {fixed_pos_z, "fixed_pos_z", "m", S, false, false,
     "position in the body's turning axes: z through latitude 0, longitude 90 E"},
    {fixed_vel_x, "fixed_vel_x", "m/s", S, false, false, "velocity over the ground, turning x"},
    {fixed_vel_y, "fixed_vel_y", "m/s", S, false, false, "velocity over the ground, turning y"},
    {fixed_vel_z, "fixed_vel_z", "m/s", S, false, false, "velocity over the ground, turning z"},
    {load_factor, "load_factor", "g", S, false, false,
     "acceleration of every load but gravity (thrust, air; the ground's support while landed) "
     "over 9.80665 m/s^2, as an accelerometer on board reads it: 0 in free fall, 1 at rest "
     "on the Earth; in flight the mean over the last step"},
    {retro_level, "retro_level", "", S, false, false, "the retro thruster group's level, 0 to 1"},
    {hover_level, "hover_level", "", S, false, false, "the hover thruster group's level, 0 to 1"},
    {pitch, "pitch", "deg", A, false, false,
     "of the vessel's forward (z) axis above the local horizon"},
    {bank, "bank", "deg", A, false, false,
     "about the forward axis, positive with the right (x) side down; 0 with the up (y) axis in "
     "the vertical plane, above the horizon"},
    {heading, "heading", "deg", A, false, false,
     "compass heading of the forward axis, from north through east, 0 to 360"},
    {quat_w, "quat_w", "", A, false, false,
     "orientation as a unit quaternion w + xi + yj + zk turning vessel axes into global axes"},
    {quat_x, "quat_x", "", A, false, false, "the quaternion's x"},
    {quat_y, "quat_y", "", A, false, false, "the quaternion's y"},
    {quat_z, "quat_z", "", A, false, false, "the quaternion's z"},
    {rate_x, "rate_x", "deg/s", A, false, false,
     "angular velocity about the vessel's x (right) axis, right-handed"},
    {rate_y, "rate_y", "deg/s", A, false, false, "angular velocity about the vessel's y (up) axis"},
    {rate_z, "rate_z", "deg/s", A, false, false,
     "angular velocity about the vessel's z (forward) axis"},
    {semi_major_axis, "semi_major_axis", "m", O, false, false,
     "of the osculating orbit about the reference body (as all of this group); negative for "
     "a hyperbola"},
    {eccentricity, "eccentricity", "", O, false, false, "of the osculating orbit"},
    {inclination, "inclination", "deg", O, false, false, "to the body's equator, 0 to 180"},
    {ascending_node, "ascending_node", "deg", O, false, false,
     "longitude of the ascending node, from the global x axis in the equator, 0 to 360; 0 "
     "for an equatorial orbit"},
    {argument_of_periapsis, "argument_of_periapsis", "deg", O, false, false,
     "from the ascending node, 0 to 360 (an equatorial orbit: from the x axis); 0 for a "
     "circular orbit"},
    {true_anomaly, "true_anomaly", "deg", O, false, false,
     "from periapsis (a circular orbit: from the node), 0 to 360; -180 to 180 on a hyperbola"},
    {periapsis_altitude, "periapsis_altitude", "m", O, false, false,
     "periapsis above the body's mean radius"},
    {apoapsis_altitude, "apoapsis_altitude", "m", O, false, false,
     "apoapsis above the body's mean radius; inf for an open orbit"},
    {period, "period", "s", O, false, false, "of the osculating orbit; inf for an open orbit"},
    {density, "density", "kg/m^3", R, false, false, "of the air; 0 outside it"},
    {temperature, "temperature", "K", R, false, false,
     "of the air, from the standard atmosphere; NaN outside the air and in a table atmosphere, "
     "which gives densities alone"},
    {speed_of_sound, "speed_of_sound", "m/s", R, false, false,
     "in the air, from its temperature (NaN where that is)"},
    {mach, "mach", "", R, false, false, "speed over the ground over the speed of sound"},
    {angle_of_attack, "angle_of_attack", "deg", R, false, false,
     "of the airflow in the vessel's y-z plane, positive with the flow from below"},
    {sideslip, "sideslip", "deg", R, false, false,
     "of the airflow out of the y-z plane, positive with the flow from the right (x) side"},
}};

// info() and the value array index by Q without searching, so a row out of place would put one
// quantity's name and unit on another's value. A row left out is caught as well, since the array's
// size is fixed and the last element's id would then be zero.
constexpr bool in_order() {
  for (std::size_t i = 0; i < kQuantities.size(); ++i)
    if (static_cast<std::size_t>(kQuantities[i].id) != i) return false;
  return true;
}
static_assert(in_order(), "kQuantities lists the quantities in the order of Q");

constexpr std::array<std::pair<FlightGroup, std::string_view>, 5> kGroups{{
    {kStateGroup, "state"},
    {kAttitudeGroup, "attitude"},
    {kOrbitGroup, "orbit"},
    {kAeroGroup, "aero"},
    {kMechanismsGroup, "mechanisms"},
}};

// Both prefixes are used by column() to write names and by quantity_named() to read them, which
// keeps the two in step.
constexpr std::string_view kAnimationPrefix = "anim_";
constexpr std::string_view kDirectionPrefix = "dir_";
constexpr std::string_view kAxes = "xyz";

double degrees(double rad) {
  return rad / kRadPerDeg;
}

void set(FlightData &d, Q q, double x) {
  d.values[static_cast<std::size_t>(q)] = x;
}

// Needs the y and z quantities to follow the x one directly in Q, as they do for rpos, rvel,
// fixed_pos, fixed_vel and rate.
void set3(FlightData &d, Q first, VECTOR3 v) {
  const auto i = static_cast<std::size_t>(first);
  d.values[i] = v.x;
  d.values[i + 1] = v.y;
  d.values[i + 2] = v.z;
}

// The angle of a velocity above the horizon, and its compass heading; NaN for none.
void direction(FlightData &d, Q angle, Q compass, VECTOR3 vel, const SurfaceAxes &ax) {
  const double speed = length(vel);
  // Written as a negation so that a NaN speed stops here as well as zero. Below, the clamp keeps a
  // ratio that rounding has pushed just past 1 from making asin return NaN for a vertical
  // velocity.
  if (!(speed > 0)) return;
  set(d, angle, degrees(std::asin(std::clamp(dot(vel, ax.up) / speed, -1.0, 1.0))));
  set(d, compass, degrees(compass_heading(vel, ax)));
}

// What every group but the mechanisms starts from: where the vessel is on its body.
struct Place {
  // Null for a vessel without a reference body. The other members then keep their defaults, and
  // the groups stop before using them.
  const Body *body = nullptr;
  double r = 0, altitude = kNaN;
  SurfacePoint point;
  SurfaceAxes axes;
  VECTOR3 ground{0, 0, 0};  // velocity over the ground, 0 while landed
};

// The local axes are computed only on request. A caller that goes on to state_extra_part() or
// attitude_group() must ask for them, since both measure angles against the local horizon.
Place place(const Vessel &v, bool axes) {
  Place p;
  p.body = v.state().ref;
  if (!p.body) return p;
  p.r = length(v.state().rpos);
  p.altitude = p.r - p.body->radius;
  p.point = surface_point(v.state().rpos, p.body->orientation);
  if (axes) p.axes = surface_axes(p.point.longitude, p.point.latitude, p.body->orientation);
  // A landed vessel keeps a ground velocity of exactly zero, which is what makes its ground speed
  // and dynamic pressure 0 and its heading over the ground NaN.
  if (!v.state().landed) p.ground = ground_velocity(*p.body, v.state().rpos, v.state().rvel);
  return p;
}

// The acceleration of the loads: in flight as the last step found it, on the ground what
// holds the vessel on the turning surface against gravity.
VECTOR3 specific_force(const Vessel &v) {
  const Body *b = v.state().ref;
  if (!v.state().landed || !b) return v.specific_force();
  const VECTOR3 r = v.state().rpos;
  const double d = length(r), w = b->spin();
  if (!(d > 0)) return {0, 0, 0};
  const VECTOR3 axis = b->pole();
  // Taking away the part of r along the pole leaves the vector from the spin axis to the vessel.
  // Multiplied by -w^2 it is the centripetal acceleration of a point fixed to the surface.
  const VECTOR3 turning = (r - axis * dot(axis, r)) * (-w * w);  // toward the axis
  // Dividing by the cube of the distance makes up for r not being a unit vector, so the size is gm
  // / d^2.
  VECTOR3 gravity = r * (-b->gm() / (d * d * d));
  if (b->j2 != 0) gravity = gravity + zonal_gravity(*b, r);
  // The support is what must be added to gravity to give the turning motion. On an equator with
  // 9.80 m/s^2 of gravity and 0.03 of turning, both inward, it comes to 9.77 outward.
  return turning - gravity;
}

// Quantities that need no reference body are set first, so a vessel without one still gets its
// time, mass, levels and inertial speed.
void state_group(const World &world, const Vessel &v, const Place &p, FlightData &d) {
  const VesselState &s = v.state();
  set(d, t, world.sim_time());
  set(d, mjd, world.mjd());
  d.vessel = v.name;
  d.body = p.body ? std::string_view(p.body->name) : std::string_view();
  d.status = s.landed ? "landed" : "flying";
  set(d, mass, v.mass());
  double fuel = 0;
  for (const Propellant &pr : v.propellants) fuel += pr.mass;
  set(d, propellant, fuel);
  set(d, main_level, v.group_level(THGROUP_MAIN));
  set(d, inertial_speed, length(s.rvel));
  // From here on values depend on the body. Vertical speed is the velocity's component along the
  // radius: with rpos (0, 0, 7000000) and rvel (100, 0, 7) it is 7 m/s. The test on p.r avoids a
  // division by zero.
  if (!p.body) return;
  set(d, altitude, p.altitude);
  set(d, longitude, degrees(p.point.longitude));
  set(d, latitude, degrees(p.point.latitude));
  set(d, ground_speed, length(p.ground));
  set(d, vertical_speed, s.landed || !(p.r > 0) ? 0 : dot(s.rvel, s.rpos) / p.r);
}

// The rest of the state group, asked for apart: the run's readers that sample every frame
// (the summary, plots) take only the default columns' part.
void state_extra_part(const Vessel &v, const Place &p, FlightData &d) {
  const VesselState &s = v.state();
  set(d, landed, s.landed ? 1 : 0);
  set(d, retro_level, v.group_level(THGROUP_RETRO));
  set(d, hover_level, v.group_level(THGROUP_HOVER));
  set3(d, rpos_x, s.rpos);
  set3(d, rvel_x, s.rvel);
  set(d, load_factor, length(specific_force(v)) / kStandardGravity);
  // The angles and turning-axes values below need the body's orientation; the ones above do not.
  if (!p.body) return;
  direction(d, flight_path_angle, velocity_heading, p.ground, p.axes);
  // Uses the velocity as it stands, so a vessel at rest on turning ground still has an inertial
  // heading although its heading over the ground is NaN.
  direction(d, inertial_flight_path_angle, inertial_velocity_heading, s.rvel, p.axes);
  // The body's turning axes: x through longitude 0, y the pole, z through 90 degrees east.
  set3(d, fixed_pos_x, p.body->orientation.to_fixed(s.rpos));
  set3(d, fixed_vel_x, p.body->orientation.to_fixed(p.ground));
}

// The quaternion and the rates are relative to global and vessel axes and are given even without a
// body. Pitch, bank and heading need the local horizon and stay NaN then.
void attitude_group(const Vessel &v, const Place &p, FlightData &d) {
  const Mat3 &o = v.state().orientation;
  const Quat q = quaternion(o);
  set(d, quat_w, q.w);
  set(d, quat_x, q.x);
  set(d, quat_y, q.y);
  set(d, quat_z, q.z);
  // Dividing by the radians in a degree turns vrot into degrees per second.
  set3(d, rate_x, v.state().vrot / kRadPerDeg);
  if (!p.body) return;
  // The columns of the orientation matrix are the vessel's axes in global coordinates. Bank
  // compares how far the right and up axes point upward: with the right side 30 degrees down these
  // are -0.5 and 0.866, and atan2(0.5, 0.866) gives +30. Since atan2 takes both signs into
  // account, an inverted vessel gets a bank beyond 90 degrees.
  const VECTOR3 right = o.column(0), up = o.column(1), forward = o.column(2);
  set(d, pitch, degrees(std::asin(std::clamp(dot(forward, p.axes.up), -1.0, 1.0))));
  set(d, bank, degrees(std::atan2(-dot(right, p.axes.up), dot(up, p.axes.up))));
  set(d, heading, degrees(compass_heading(forward, p.axes)));
}

void aero_group(const Vessel &v, const Place &p, FlightData &d) {
  if (!p.body) return;
  const Atmosphere &air = p.body->atmosphere;
  // The speed is the one over the ground, so the air is taken to turn with the body. At a density
  // of 1.2 and 100 m/s the dynamic pressure is 0.5 * 1.2 * 100^2 = 6000 Pa.
  const double rho = air.density(p.altitude), speed = length(p.ground);
  set(d, density, rho);
  set(d, dynamic_pressure, 0.5 * rho * speed * speed);
  const double temp = air.temperature(p.altitude);
  set(d, temperature, temp);
  // No test for a missing temperature is needed: NaN carries through to the Mach number.
  const double sound = standard_speed_of_sound(temp);
  set(d, speed_of_sound, sound);
  set(d, mach, speed / sound);
  // Flow angles need both motion and air. Without either they stay NaN, while density, pressure
  // and temperature above are already set.
  if (!(speed > 0) || !(rho > 0)) return;
  // The transpose of a rotation is its inverse, so this turns the global velocity into vessel
  // axes. The vector is the vessel's motion through the air, opposite to the wind it feels: (0,
  // -10, 100) means sinking relative to the nose, air coming from below, and atan2(10, 100) gives
  // an angle of attack of +5.7 degrees. Likewise, motion toward +x is flow from the right and a
  // positive sideslip.
  const VECTOR3 flow = v.state().orientation.transposed() * p.ground;  // vessel frame
  set(d, angle_of_attack, degrees(std::atan2(-flow.y, flow.z)));
  set(d, sideslip, degrees(std::asin(std::clamp(flow.x / speed, -1.0, 1.0))));
}

void orbit_group(const Vessel &v, const Place &p, FlightData &d) {
  // Without a positive gm there is no orbit to describe, and the whole group stays NaN.
  if (!p.body || !(p.body->gm() > 0)) return;
  const double gm = p.body->gm();
  // The equator's axes are passed in so that inclination and node are measured from the body's
  // equator instead of the global axes. Periapsis and apoapsis come back as distances from the
  // centre, hence the radius taken off below.
  const Elements el =
      elements_from_state(v.state().rpos, v.state().rvel, gm, equator_axes(*p.body));
  set(d, semi_major_axis, el.a);
  set(d, eccentricity, el.e);
  set(d, inclination, degrees(el.i));
  set(d, ascending_node, degrees(el.node));
  set(d, argument_of_periapsis, degrees(el.arg_periapsis));
  set(d, true_anomaly, degrees(el.true_anomaly));
  set(d, periapsis_altitude, periapsis_distance(el) - p.body->radius);
  set(d, apoapsis_altitude, apoapsis_distance(el) - p.body->radius);
  set(d, period, orbital_period(el, gm));
}

// The stems of a mesh group's label: "tower_level_07" is "tower_level".
std::string stem(const std::string &label) {
  // Splits at '_' and drops empty words and words made of digits alone. "leg2__door_01" becomes
  // "leg2_door": the digit inside a word stays. A label of nothing but numbers gives an empty
  // stem.
  std::string out, word;
  std::istringstream words(label);
  while (std::getline(words, word, '_'))
    if (!word.empty() && word.find_first_not_of("0123456789") != std::string::npos)
      out += (out.empty() ? "" : "_") + word;
  return out;
}

}  // namespace

std::string_view group_name(FlightGroup group) {
  for (const auto &[g, name] : kGroups)
    if (g == group) return name;
  return "";
}

// Asking for "state" by name also brings in the extra part, unlike passing kStateGroup to
// flight_data(), which computes the default columns alone.
std::optional<FlightGroups> group_named(std::string_view name) {
  if (name == "all") return kAllGroups;
  for (const auto &[g, n] : kGroups)
    if (n == name) return g == kStateGroup ? kStateGroup | kStateExtraPart : g;
  return std::nullopt;
}

std::span<const QuantityInfo> quantities() {
  return kQuantities;
}

const QuantityInfo &info(Q q) {
  return kQuantities[static_cast<std::size_t>(q)];
}

// Makes a heading without '/' or '^': density in "kg/m^3" becomes "density_kg_m3", and a quantity
// without a unit keeps its bare name.
std::string column_name(std::string_view name, std::string_view unit) {
  std::string out(name);
  if (unit.empty()) return out;
  out += '_';
  for (char c : unit)
    if (c != '^') out += c == '/' ? '_' : c;
  return out;
}

// Fixed quantities get their unit appended. The other kinds give a name that quantity_named()
// reads back, such as "anim_3", "anim_gear" or "dir_Moon_x".
std::string Quantity::column() const {
  switch (kind) {
    case Kind::Fixed:
      return column_name(info(fixed).name, info(fixed).unit);
    case Kind::AnimationIndex:
      return std::string(kAnimationPrefix) + std::to_string(index);
    // Leaves the switch for the return at the end of the function.
    case Kind::AnimationName:
      break;
    case Kind::BodyDirection:
      return std::string(kDirectionPrefix) + name + "_" + kAxes[index];
  }
  return std::string(kAnimationPrefix) + name;
}

// Tells which single group must be computed before value() can read this quantity. Directions to
// bodies belong to attitude because value() answers them only when that group was computed. A
// state quantity outside the default columns, such as load_factor, maps to the extra part.
FlightGroups Quantity::group() const {
  if (kind == Kind::BodyDirection) return kAttitudeGroup;
  if (kind != Kind::Fixed) return kMechanismsGroup;
  const QuantityInfo &i = info(fixed);
  return i.group == kStateGroup && !i.default_column ? kStateExtraPart : i.group;
}

// Tries the table's names first, then the "dir_" form, then "anim_"; whatever fits none of them
// gives nullopt. The parsing looks at the text alone, so whether a body or an animation of that
// name exists shows only when the value is read.
std::optional<Quantity> quantity_named(std::string_view name) {
  Quantity q;
  for (const QuantityInfo &i : kQuantities)
    if (i.name == name) {
      q.fixed = i.id;
      return q;
    }
  // "dir_BODY_x": a body's name (any word without blanks) and an axis.
  if (name.starts_with(kDirectionPrefix) && name.size() > kDirectionPrefix.size() + 2 &&
      name[name.size() - 2] == '_' && kAxes.find(name.back()) != std::string_view::npos) {
    // The size test before this guarantees a body name of at least one character: "dir__x" has 6
    // characters, not more than 4 + 2, and is refused. For "dir_Moon_x" the name is the 4
    // characters from position 4, and the index is the axis letter's position in "xyz".
    q.kind = Quantity::Kind::BodyDirection;
    q.name = name.substr(kDirectionPrefix.size(), name.size() - kDirectionPrefix.size() - 2);
    q.index = kAxes.find(name.back());
    return q;
  }
  if (!name.starts_with(kAnimationPrefix) || name.size() == kAnimationPrefix.size())
    return std::nullopt;
  std::string_view rest = name.substr(kAnimationPrefix.size());
  // Digits alone always mean an index. No animation name is lost by this, since stem() drops words
  // made of digits.
  if (rest.find_first_not_of("0123456789") == std::string_view::npos) {
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), q.index);
    // A number too large for the index is refused here instead of being cut down to some other
    // animation's index.
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    q.kind = Quantity::Kind::AnimationIndex;
    return q;
  }
  // A stem: words of letters, digits and "_".
  for (char c : rest)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
  q.kind = Quantity::Kind::AnimationName;
  q.name = rest;
  return q;
}

std::vector<std::string> quantity_names() {
  std::vector<std::string> out;
  for (const QuantityInfo &i : kQuantities) out.emplace_back(i.name);
  // The last entries are patterns, not names to use as they are: N, NAME and BODY stand for an
  // index, a stem and a body.
  out.push_back(std::string(kAnimationPrefix) + "N");
  out.push_back(std::string(kAnimationPrefix) + "NAME");
  for (char axis : kAxes) out.push_back(std::string(kDirectionPrefix) + "BODY_" + axis);
  return out;
}

// Follows the animation through its components to their meshes and the labels of the mesh groups
// they move. Stems come out in the order first met, without repeats, and that order decides which
// one animation_name() prefers.
std::vector<std::string> animation_stems(const Vessel &v, std::size_t animation) {
  std::vector<std::string> stems;
  if (animation >= v.animations.size()) return stems;
  for (int c : v.animations[animation].components) {
    const AnimationComponent &comp = v.components[static_cast<std::size_t>(c)];
    // Components whose mesh is outside the vessel's list are passed over, as are group numbers
    // outside the mesh below, so neither is used as an index.
    if (comp.mesh >= v.meshes.size()) continue;
    const Mesh &mesh = v.meshes[comp.mesh];
    for (UINT g : comp.groups) {
      if (g >= mesh.groups.size() || mesh.groups[g].label.empty()) continue;
      std::string s = stem(mesh.groups[g].label);
      if (!s.empty() && std::find(stems.begin(), stems.end(), s) == stems.end()) stems.push_back(s);
    }
  }
  return stems;
}

// Gives an animation its first stem that no lower-numbered animation has taken. With stems {gear},
// {gear, door} and {gear}, the names are "gear", "door" and empty. The names below are worked out
// again on each call, so a name changes if the labels or the order of the animations do.
std::string animation_name(const Vessel &v, std::size_t animation) {
  std::vector<std::string> taken;
  for (std::size_t a = 0; a <= animation && a < v.animations.size(); ++a) {
    std::string name;
    for (const std::string &s : animation_stems(v, a))
      if (std::find(taken.begin(), taken.end(), s) == taken.end()) {
        name = s;
        break;
      }
    if (a == animation) return name;
    if (!name.empty()) taken.push_back(name);
  }
  return "";
}

// Goes from the lowest index up. An empty name would match the first animation that has none of
// its own; quantity_named() never produces one, as it refuses a bare "anim_".
std::optional<std::size_t> animation_named(const Vessel &v, std::string_view name) {
  for (std::size_t a = 0; a < v.animations.size(); ++a)
    if (animation_name(v, a) == name) return a;
  return std::nullopt;
}

// The groups do not read each other's results, so they can be asked for in any combination. In
// particular, the extra part does not bring the default state columns with it.
FlightData flight_data(const World &world, const Vessel &v, FlightGroups groups) {
  FlightData d;
  d.world = &world;
  std::fill(std::begin(d.values), std::end(d.values), kNaN);
  // Recorded so that value() can tell a group that was left out from one that was computed. Bits
  // outside the known groups are dropped.
  d.computed = groups & kAllGroups;
  if (groups & kMechanismsGroup)
    for (const Animation &a : v.animations) d.animations.push_back(a.state);
  // With nothing but mechanisms asked for, the position on the body is not needed and its cost is
  // saved.
  if (!(groups & ~kMechanismsGroup)) return d;
  const Place p = place(v, groups & (kStateExtraPart | kAttitudeGroup));
  if (groups & kStateGroup) state_group(world, v, p, d);
  if (groups & kStateExtraPart) state_extra_part(v, p, d);
  if (groups & kAttitudeGroup) attitude_group(v, p, d);
  if (groups & kOrbitGroup) orbit_group(v, p, d);
  if (groups & kAeroGroup) aero_group(v, p, d);
  return d;
}

// Expects d to come from flight_data() for the same vessel, with the quantity's group in the mask.
// Anything else that cannot be answered gives NaN: a text quantity, an index past the last
// animation, an unknown name.
double value(const FlightData &d, const Vessel &v, const Quantity &q) {
  switch (q.kind) {
    case Quantity::Kind::Fixed:
      return info(q.fixed).text ? kNaN : d[q.fixed];
    case Quantity::Kind::AnimationIndex:
      return q.index < d.animations.size() ? d.animations[q.index] : kNaN;
    case Quantity::Kind::AnimationName:
      break;
    case Quantity::Kind::BodyDirection: {
      // Looks the body up only if the data has a world and its attitude group was computed, which
      // gives directions the same rule as the group's other quantities.
      const Body *b =
          d.world && (d.computed & kAttitudeGroup) ? d.world->find_body(q.name) : nullptr;
      if (!b) return kNaN;
      // A unit vector from the vessel to the body, turned into vessel axes: a body dead ahead
      // gives (0, 0, 1). The vessel's state is read here and not from d, so the vessel must not
      // have moved since d was filled if the two are to agree.
      const VECTOR3 toward =
          v.state().orientation.transposed() * unit(b->pos - global_pos(v.state()));
      return q.index == 0 ? toward.x : q.index == 1 ? toward.y : toward.z;
    }
  }
  // Named animations are searched for at each read, which repeats the naming of the lower ones; an
  // index avoids that.
  std::optional<std::size_t> a = animation_named(v, q.name);
  return a && *a < d.animations.size() ? d.animations[*a] : kNaN;
}

// Computes the quantity's whole group for this one value. To read several quantities of a vessel,
// fill one FlightData with their groups combined and use the overload above.
double value(const World &world, const Vessel &v, const Quantity &q) {
  return value(flight_data(world, v, q.group()), v, q);
}

double value(const World &world, const Vessel &v, Q q) {
  return value(world, v, Quantity::of(q));
}

// Finds the stretch of a recording in which the vessel moves, widened by a margin. The three
// vectors must be equally long, as t's length bounds the indexes into all of them. At an altitude
// of 100000 m a step counts as a move above 0.01 + 0.1 = 0.11 m.
std::pair<double, double> moving_span(const std::vector<double> &t,
                                      const std::vector<double> &altitude,
                                      const std::vector<double> &speed) {
  if (t.empty()) return {0, 0};
  // Starting values that cannot come from a move, so first >= last afterwards means that none was
  // found.
  std::size_t first = t.size(), last = 0;
  for (std::size_t i = 1; i < t.size(); ++i) {
    // A change of a millionth of the altitude (and a centimetre) is a move; less is noise.
    const double still = 0.01 + 1e-6 * std::fabs(altitude[i]);
    if (std::fabs(altitude[i] - altitude[i - 1]) > still || speed[i] > 0.01 ||
        speed[i - 1] > 0.01) {
      // A move lies between two samples, so the stretch begins at the earlier one, where the
      // vessel was still at its starting point.
      first = std::min(first, i - 1);
      last = i;
    }
  }
  // Without a move the whole recording is returned, not an empty stretch.
  if (first >= last) return {t.front(), t.back()};
  // A twentieth of the stretch on each side, held within the recording: a move from 20 to 60 s in
  // a run of 0 to 100 s gives 18 to 62.
  const double margin = (t[last] - t[first]) / 20;
  return {std::max(t.front(), t[first] - margin), std::min(t.back(), t[last] + margin)};
}

}  // namespace vk::host
