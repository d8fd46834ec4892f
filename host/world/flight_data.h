// The flight data: every quantity derived from a vessel's state (altitude, speeds, angles,
// load factor, Mach number, orbital elements, mechanism states), computed in one place for
// the groups a reader asks for. Telemetry, events, summaries, plots and script conditions
// read vessels through this view and nothing else.
//
// The quantities are one table (quantities()): its names, units, groups and docs make the
// telemetry columns, the manual's column table and the names a condition may compare. Besides
// the fixed names, each animation of a vessel is a quantity by index (`anim_3`) and by the
// name its mesh groups give it (`anim_dish`, see animation_name).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/world/world.h"

namespace vk::host {

// Standard gravity, the load factor's unit, m/s^2.
inline constexpr double kStandardGravity = 9.80665;

// The groups of quantities, as `--columns` names them; a set is a bit mask.
enum FlightGroup : unsigned {
  kStateGroup = 1,        // where and how fast: position, speeds, mass, engines, load factor
  kAttitudeGroup = 2,     // pitch, bank and heading, the quaternion, angular rates
  kOrbitGroup = 4,        // osculating elements about the reference body
  kAeroGroup = 8,         // the air: density, temperature, dynamic pressure, Mach number
  kMechanismsGroup = 16,  // every animation's state
  // Of the state group, the quantities beyond the default columns, derived apart: "state"
  // names them too, and a quantity of them asks for this part alone (Quantity::group).
  kStateExtraPart = 32,
  kAllGroups = 63,
};
using FlightGroups = unsigned;

// The name of a group ("state", ...), and the group of a name (nullopt for none); "all" is
// kAllGroups.
std::string_view group_name(FlightGroup group);
std::optional<FlightGroups> group_named(std::string_view name);

// The fixed quantities, in the order of the table.
// clang-format off
enum class Q {
  // the default telemetry columns, in their order
  t, mjd, vessel, body, altitude, longitude, latitude, ground_speed, inertial_speed,
  vertical_speed, dynamic_pressure, mass, propellant, status, main_level,
  // the rest, by group: state
  landed, flight_path_angle, velocity_heading, inertial_flight_path_angle,
  inertial_velocity_heading, rpos_x, rpos_y, rpos_z, rvel_x, rvel_y, rvel_z, fixed_pos_x,
  fixed_pos_y, fixed_pos_z, fixed_vel_x, fixed_vel_y, fixed_vel_z, load_factor, retro_level,
  hover_level,
  // attitude
  pitch, bank, heading, quat_w, quat_x, quat_y, quat_z, rate_x, rate_y, rate_z,
  // orbit
  semi_major_axis, eccentricity, inclination, ascending_node, argument_of_periapsis, true_anomaly,
  periapsis_altitude, apoapsis_altitude, period,
  // aero
  density, temperature, speed_of_sound, mach, angle_of_attack, sideslip,
  count_
};
// clang-format on

struct QuantityInfo {
  Q id;
  std::string_view name;  // as a condition and `--columns` name it: "altitude"
  std::string_view unit;  // "m", "m/s", "deg", "g", ...; empty for a pure number or text
  FlightGroup group;
  bool text;             // a word (vessel, body, status), not a number
  bool default_column;   // among the telemetry columns when `--columns` is not given
  std::string_view doc;  // one line for the manual
};

// The table of fixed quantities, in the order of Q.
std::span<const QuantityInfo> quantities();
const QuantityInfo &info(Q q);

// The name a telemetry header gives a quantity: its name and its unit joined by "_", the
// unit's "/" written "_" and "^" dropped ("altitude_m", "ground_speed_m_s",
// "load_factor_g"); the bare name for none.
std::string column_name(std::string_view name, std::string_view unit);

// A quantity resolved by name: a fixed one, an animation of the vessel, or the direction of a
// body seen from the vessel.
struct Quantity {
  enum class Kind { Fixed, AnimationIndex, AnimationName, BodyDirection } kind = Kind::Fixed;
  Q fixed = Q::t;
  std::size_t index = 0;  // AnimationIndex: the animation's index; BodyDirection: the axis
  std::string name;       // AnimationName: the name after "anim_"; BodyDirection: the body
  static Quantity of(Q q) { return {Kind::Fixed, q, 0, {}}; }
  static Quantity animation(std::size_t index) { return {Kind::AnimationIndex, Q::t, index, {}}; }
  std::string column() const;  // the telemetry header's name for it
  FlightGroups group() const;  // the group that computes it
};

// A quantity by the name a condition or `--columns` gives: a fixed name, "anim_N",
// "anim_NAME", or "dir_BODY_x" (y, z): the component along the vessel's own axis of the unit
// vector from the vessel toward the body's centre (NaN while no body has that name). Which
// animation a name denotes is found per vessel when the value is read (a vessel without it reads
// NaN), so that one name serves vessels that appear later. Nullopt for a name that is none of
// these.
std::optional<Quantity> quantity_named(std::string_view name);
// Every name quantity_named knows without a vessel, for valid_names: the fixed names,
// "anim_N", "anim_NAME" and "dir_BODY_x" (y, z).
std::vector<std::string> quantity_names();

// The name of a vessel's animation as the timeline gives it: the first stem of its mesh
// groups' labels ("tower_level_07" gives "tower_level") that no earlier animation of the
// vessel took; empty when it has none. animation_stems lists every stem, as the timeline
// shows them ("second_chute, first_chute").
std::string animation_name(const Vessel &v, std::size_t animation);
std::vector<std::string> animation_stems(const Vessel &v, std::size_t animation);
// The index of the vessel's animation of that name, or nullopt.
std::optional<std::size_t> animation_named(const Vessel &v, std::string_view name);

// One vessel at one moment, derived for the groups in `computed`; the fields of the other
// groups are NaN. Angles in degrees, as in the table; positions and velocities relative to the
// reference body's centre, "inertial" in global axes, "fixed" in the body's axes turning with
// it (x through longitude 0, y its axis). Without a reference body, the fields that need one
// are NaN.
struct FlightData {
  FlightGroups computed = 0;
  const World *world = nullptr;  // the world derived from, for the bodies' directions
  double values[static_cast<std::size_t>(Q::count_)];  // numbers, by Q (text ones unused)
  // The text quantities, valid while the vessel and its body are.
  std::string_view vessel, body, status;
  std::vector<double> animations;  // mechanisms: states by index

  double operator[](Q q) const { return values[static_cast<std::size_t>(q)]; }
};

// Derives the groups asked for (each computed once however many of its quantities are read).
FlightData flight_data(const World &world, const Vessel &v, FlightGroups groups);

// A quantity's value from derived data: NaN when its group was not computed, the vessel has
// no such animation, or the quantity is a word (read those from the data's text fields).
double value(const FlightData &d, const Vessel &v, const Quantity &q);

// The value of one quantity now, deriving only its group: for a condition or a report.
double value(const World &world, const Vessel &v, const Quantity &q);
double value(const World &world, const Vessel &v, Q q);

// The span of time in which a vessel moves (its altitude or speed changing), with a margin
// of a twentieth of it on each side, within the samples; all of them when it never moves.
std::pair<double, double> moving_span(const std::vector<double> &t,
                                      const std::vector<double> &altitude,
                                      const std::vector<double> &speed);

}  // namespace vk::host
