// Telemetry of a run: the state of each vessel, sampled at frame boundaries, as CSV.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/world/flight_data.h"
#include "host/world/world.h"

namespace vk::host {

// What the run's readers (summary, plots, replay, the timeline's events) take of a vessel at
// one moment, read from its flight data (the state group), in the units of the telemetry.
struct Sample {
  double t = 0;               // simulation time, s
  std::string body;           // reference body, empty for none
  double altitude = 0;        // above the body's mean radius, m
  double longitude = 0;       // degrees east, on the body's rotating surface
  double latitude = 0;        // degrees north
  double ground_speed = 0;    // relative to the body's turning surface, m/s
  double inertial_speed = 0;  // relative to the body's centre, non-rotating axes, m/s
  double propellant = 0;      // all propellant resources, kg
  bool landed = false;
};

Sample sample(const World &world, const Vessel &v);

// A number to ten significant digits, "nan" for none, "inf" or "-inf" for an infinity: for reading
// and plotting, not for restoring a state.
std::string short_number(double value);

// For readable lines: "812.5 m" or "3349.7 km", "7.25 m/s" or "10.001 km/s",
// "1.234 deg N 5.678 deg E".
std::string readable_distance(double metres);
std::string readable_speed(double metres_per_second);
std::string readable_place(double longitude, double latitude);

// What `--columns` names: a quantity of the flight data (quantity_named), a group of them
// (group_named) or "default", today's columns. The columns a list of names gives, "t" and
// "vessel" first unless listed, each once; throws std::invalid_argument naming the first
// unknown name and the valid ones.
struct TelemetryColumn {
  bool animations = false;  // every animation by index ("mechanisms"), as many as the vessels have
  Quantity quantity;
};
std::vector<TelemetryColumn> telemetry_columns(const std::vector<std::string> &names);
// Why a name is not one of those ("" when it is).
std::string unknown_column(const std::string &name);
// The default columns, without "--columns".
std::vector<std::string> default_column_names();

// Samples the chosen vessels (every vessel when none are named) at the first frame boundary
// at or after each multiple of `every` seconds (every boundary for 0), and at the end of the
// run, in the chosen columns.
class Telemetry {
 public:
  Telemetry(double every, std::vector<std::string> vessels,
            std::vector<TelemetryColumn> columns = telemetry_columns({}));
  // Text cells (names) that a spreadsheet would run as a formula, those beginning with =, +,
  // -, @, a tab or a carriage return, are written with a ' before them.
  void set_formula_safe(bool safe) { formula_safe_ = safe; }
  void observe(const World &world);  // at every frame boundary
  void finish(const World &world);   // the last boundary: sampled unless it already is
  std::size_t rows() const { return rows_.size(); }
  std::string csv() const;  // header and rows
  // Named vessels that never appeared in the run.
  std::vector<std::string> unseen() const;
  // Animation columns by name ("anim_dish") that no sampled vessel had.
  std::vector<std::string> unmatched() const;

 private:
  void take(const World &world);
  // A row: the fields before and after the animations by index, and those.
  struct Row {
    std::string before, after;
    std::vector<double> animations;
  };
  double every_;
  bool formula_safe_ = false;
  std::vector<std::string> vessels_;
  std::vector<TelemetryColumn> columns_;
  FlightGroups groups_ = 0;
  std::vector<std::string> seen_;
  std::vector<bool> matched_;  // by column: an animation by name some vessel had
  double next_ = 0;
  long last_frame_ = -1;
  std::vector<Row> rows_;
};

}  // namespace vk::host
