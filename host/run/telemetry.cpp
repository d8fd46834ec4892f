// Sampling vessel states and writing them as CSV.
#include "host/run/telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/physics/body.h"
#include "host/physics/geometry.h"
#include "host/run/measure.h"

namespace vk::host {

std::string short_number(double v) {
  if (!std::isfinite(v)) return "nan";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return std::string(buf) == "-0" ? "0" : buf;
}

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string &s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

Sample sample(const World &world, const Vessel &v) {
  Sample s;
  s.t = world.sim_time();
  s.mjd = world.mjd();
  s.vessel = v.name;
  s.landed = v.state.landed;
  s.mass = v.mass();
  for (const Propellant &p : v.propellants) s.propellant += p.mass;
  s.main_level = v.group_level(THGROUP_MAIN);
  const Body *b = v.state.ref;
  VECTOR3 p = v.state.rpos, u = v.state.rvel;
  s.inertial_speed = length(u);
  if (!b) return s;
  s.body = b->name;
  double r = length(p);
  s.altitude = r - b->radius;
  if (r > 0) {
    s.latitude = std::asin(std::clamp(p.y / r, -1.0, 1.0)) / kRadPerDeg;
    s.longitude = std::remainder(std::atan2(p.z, p.x) - b->rotation, kTwoPi) / kRadPerDeg;
    s.vertical_speed = dot(u, p) / r;
  }
  if (s.landed) {
    s.vertical_speed = 0;  // at rest on the turning ground, by definition
    return s;
  }
  s.ground_speed = ground_speed(v);
  double rho = b->atmosphere.density(s.altitude);
  s.dynamic_pressure = 0.5 * rho * s.ground_speed * s.ground_speed;
  return s;
}

std::string readable_distance(double m) {
  if (std::fabs(m) < 0.05) m = 0;  // no "-0.0 m"
  char buf[48];
  if (std::fabs(m) < 10000)
    std::snprintf(buf, sizeof buf, "%.1f m", m);
  else
    std::snprintf(buf, sizeof buf, "%.1f km", m / 1000);
  return buf;
}

std::string readable_speed(double ms) {
  char buf[48];
  if (std::fabs(ms) < 10000)
    std::snprintf(buf, sizeof buf, "%.2f m/s", ms);
  else
    std::snprintf(buf, sizeof buf, "%.3f km/s", ms / 1000);
  return buf;
}

std::string readable_place(double lon, double lat) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.3f deg %s %.3f deg %s", std::fabs(lat), lat < 0 ? "S" : "N",
                std::fabs(lon), lon < 0 ? "W" : "E");
  return buf;
}

std::string telemetry_header() {
  return "t,mjd,vessel,body,altitude,longitude,latitude,ground_speed,inertial_speed,"
         "vertical_speed,dynamic_pressure,mass,propellant,status,main_level";
}

std::string telemetry_row(const Sample &s) {
  char mjd[32];
  std::snprintf(mjd, sizeof mjd, "%.8f", s.mjd);  // 1 ms resolution
  return short_number(s.t) + "," + mjd + "," + csv_field(s.vessel) + "," + csv_field(s.body) + "," +
         short_number(s.altitude) + "," + short_number(s.longitude) + "," +
         short_number(s.latitude) + "," + short_number(s.ground_speed) + "," +
         short_number(s.inertial_speed) + "," + short_number(s.vertical_speed) + "," +
         short_number(s.dynamic_pressure) + "," + short_number(s.mass) + "," +
         short_number(s.propellant) + "," + (s.landed ? "landed" : "flying") + "," +
         short_number(s.main_level);
}

Telemetry::Telemetry(double every, std::vector<std::string> vessels)
    : every_(every), vessels_(std::move(vessels)) {}

void Telemetry::observe(const World &world) {
  // The same tolerance as the script's actions: ten frames of 0.1 s reach 1 s.
  if (world.sim_time() < next_ - 1e-9) return;
  take(world);
  next_ = (std::floor(world.sim_time() / every_ + 1e-9) + 1) * every_;
}

void Telemetry::finish(const World &world) {
  if (last_frame_ != world.frame()) take(world);
}

void Telemetry::take(const World &world) {
  last_frame_ = world.frame();
  for (Vessel *v : world.vessels()) {
    bool chosen =
        vessels_.empty() || std::find(vessels_.begin(), vessels_.end(), v->name) != vessels_.end();
    if (!chosen) continue;
    if (std::find(seen_.begin(), seen_.end(), v->name) == seen_.end()) seen_.push_back(v->name);
    samples_.push_back(sample(world, *v));
  }
}

std::string Telemetry::csv() const {
  std::string out = telemetry_header() + "\n";
  for (const Sample &s : samples_) out += telemetry_row(s) + "\n";
  return out;
}

std::vector<std::string> Telemetry::unseen() const {
  std::vector<std::string> out;
  for (const std::string &name : vessels_)
    if (std::find(seen_.begin(), seen_.end(), name) == seen_.end()) out.push_back(name);
  return out;
}

}  // namespace vk::host
