// Telemetry of a run: the state of each vessel, sampled at frame boundaries, as CSV.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/world/world.h"

namespace vk::host {

// One vessel's state at one moment, in the units of the telemetry columns.
struct Sample {
  double t = 0;    // simulation time, s
  double mjd = 0;  // modified Julian date
  std::string vessel;
  std::string body;             // reference body, empty for none
  double altitude = 0;          // above the body's mean radius, m
  double longitude = 0;         // degrees east, on the body's rotating surface
  double latitude = 0;          // degrees north
  double ground_speed = 0;      // relative to the body's turning surface, m/s
  double inertial_speed = 0;    // relative to the body's centre, non-rotating axes, m/s
  double vertical_speed = 0;    // along the local vertical, m/s (positive up)
  double dynamic_pressure = 0;  // half the air density times airspeed squared, Pa
  double mass = 0;              // empty mass plus propellant, kg
  double propellant = 0;        // all propellant resources, kg
  bool landed = false;
  double main_level = 0;  // main-engine thruster group level, 0 to 1
};

Sample sample(const World &world, const Vessel &v);

// A number to ten significant digits, "nan" for none: for reading and plotting, not for
// restoring a state.
std::string short_number(double value);

// For readable lines: "812.5 m" or "3349.7 km", "7.25 m/s" or "10.001 km/s",
// "1.234 deg N 5.678 deg E".
std::string readable_distance(double metres);
std::string readable_speed(double metres_per_second);
std::string readable_place(double longitude, double latitude);

// The CSV header row, and one row for a sample.
std::string telemetry_header();
std::string telemetry_row(const Sample &s);

// Samples the chosen vessels (every vessel when none are named) at the first frame boundary
// at or after each multiple of `every` seconds, and at the end of the run.
class Telemetry {
 public:
  Telemetry(double every, std::vector<std::string> vessels);
  void observe(const World &world);  // at every frame boundary
  void finish(const World &world);   // the last boundary: sampled unless it already is
  const std::vector<Sample> &samples() const { return samples_; }
  std::string csv() const;
  // Named vessels that never appeared in the run.
  std::vector<std::string> unseen() const;

 private:
  void take(const World &world);
  double every_;
  std::vector<std::string> vessels_;
  std::vector<std::string> seen_;
  double next_ = 0;
  long last_frame_ = -1;
  std::vector<Sample> samples_;
};

}  // namespace vk::host
