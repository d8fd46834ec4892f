#include "host/physics/atmosphere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace vk::host {

namespace {

// The constants of the 1976 standard.
constexpr double kG0 = 9.80665;               // m/s^2
constexpr double kMolarMass = 0.0289644;      // kg/mol
constexpr double kGasConstant = 8.31432;      // J/(mol K)
constexpr double kEarthRadius = 6356766;      // for geopotential altitude, m
constexpr double kSeaLevelPressure = 101325;  // Pa

struct Layer {
  double base;   // geopotential altitude, m
  double t;      // temperature at the base, K
  double lapse;  // K/m
  double p;      // pressure at the base, Pa (filled in below)
};

// The layers to 84852 geopotential metres (86 km geometric).
const std::array<Layer, 7> &layers() {
  static const std::array<Layer, 7> table = [] {
    std::array<Layer, 7> l{{{0, 288.15, -0.0065, kSeaLevelPressure},
                            {11000, 216.65, 0, 0},
                            {20000, 216.65, 0.001, 0},
                            {32000, 228.65, 0.0028, 0},
                            {47000, 270.65, 0, 0},
                            {51000, 270.65, -0.0028, 0},
                            {71000, 214.65, -0.002, 0}}};
    for (std::size_t i = 1; i < l.size(); ++i) {
      const Layer &b = l[i - 1];
      double dh = l[i].base - b.base;
      l[i].p = b.lapse == 0 ? b.p * std::exp(-kG0 * kMolarMass * dh / (kGasConstant * b.t))
                            : b.p * std::pow(b.t / (b.t + b.lapse * dh),
                                             kG0 * kMolarMass / (kGasConstant * b.lapse));
    }
    return l;
  }();
  return table;
}

// The layer at a geometric altitude, and the geopotential altitude above its base.
const Layer &layer_at(double altitude, double &dh) {
  double h = kEarthRadius * altitude / (kEarthRadius + altitude);  // geopotential
  const auto &l = layers();
  std::size_t i = l.size() - 1;
  while (i > 0 && h < l[i].base) --i;
  dh = h - l[i].base;
  return l[i];
}

double layered_density(double altitude) {
  double dh;
  const Layer &b = layer_at(altitude, dh);
  double t = b.t + b.lapse * dh;
  double p = b.lapse == 0 ? b.p * std::exp(-kG0 * kMolarMass * dh / (kGasConstant * b.t))
                          : b.p * std::pow(b.t / t, kG0 * kMolarMass / (kGasConstant * b.lapse));
  return p * kMolarMass / (kGasConstant * t);
}

constexpr double kLayersTop = 86000;  // geometric, m

// Densities of the standard above 86 km (geometric altitude m, kg/m^3). The first point is
// taken from the layers so that the profile is continuous.
struct Point {
  double altitude, density;
};
constexpr std::array<Point, 8> kUpper{{{86000, 0},
                                       {90000, 3.416e-6},
                                       {100000, 5.604e-7},
                                       {110000, 9.708e-8},
                                       {120000, 2.222e-8},
                                       {130000, 8.152e-9},
                                       {150000, 2.076e-9},
                                       {200000, 2.541e-10}}};
static_assert(kUpper.back().altitude == kAtmosphereTop);

}  // namespace

double standard_density(double altitude) {
  if (!(altitude <= kAtmosphereTop)) return 0;  // also NaN
  if (altitude < kLayersTop) return layered_density(altitude);
  std::size_t i = 1;
  while (kUpper[i].altitude < altitude) ++i;
  const Point &a = kUpper[i - 1], &b = kUpper[i];
  double lower = i == 1 ? layered_density(kLayersTop) : a.density;
  double f = (altitude - a.altitude) / (b.altitude - a.altitude);
  return lower * std::pow(b.density / lower, f);
}

double standard_temperature(double altitude) {
  if (!(altitude <= kAtmosphereTop)) return std::nan("");
  if (altitude < kLayersTop) {
    double dh;
    const Layer &b = layer_at(altitude, dh);
    return b.t + b.lapse * dh;
  }
  // Above 86 km the standard gives the temperature by geometric altitude, in km: constant to
  // 91, an ellipse to 110, linear to 120, then rising toward 1000 K.
  const double z = altitude / 1000;
  if (z < 91) return 186.8673;
  if (z < 110) {
    const double f = (z - 91) / -19.9429;
    return 263.1905 - 76.3232 * std::sqrt(1 - f * f);
  }
  if (z < 120) return 240 + 12 * (z - 110);
  const double r = kEarthRadius / 1000, xi = (z - 120) * (r + 120) / (r + z);
  return 1000 - (1000 - 360) * std::exp(-0.01875 * xi);
}

double standard_speed_of_sound(double temperature) {
  return std::sqrt(1.4 * kGasConstant / kMolarMass * temperature);
}

const char *Atmosphere::model_name() const {
  switch (model) {
    case Model::Standard:
      return "Standard";
    case Model::Table:
      return "Table";
    case Model::None:
      break;
  }
  return "None";
}

double Atmosphere::ceiling() const {
  switch (model) {
    case Model::None:
      break;
    case Model::Standard:
      return kAtmosphereTop;
    case Model::Table:
      if (table.size() >= 2) return table.back().altitude;
      break;
  }
  return -std::numeric_limits<double>::infinity();
}

double Atmosphere::temperature(double altitude) const {
  return model == Model::Standard ? standard_temperature(altitude) : std::nan("");
}

double Atmosphere::density(double altitude) const {
  switch (model) {
    case Model::None:
      return 0;
    case Model::Standard:
      return standard_density(altitude);
    case Model::Table:
      break;
  }
  if (table.size() < 2 || !(altitude <= table.back().altitude)) return 0;
  // The segment: the first point at or above the altitude, past the first (whose segment
  // continues below it).
  const auto above = std::lower_bound(table.begin() + 1, table.end() - 1, altitude,
                                      [](const Point &p, double h) { return p.altitude < h; });
  const Point &a = *(above - 1), &b = *above;
  double f = (altitude - a.altitude) / (b.altitude - a.altitude);
  const double ratio = b.density / a.density;
  if (ratio > 0 && ratio < INFINITY) return a.density * std::pow(ratio, f);
  // Densities too far apart for their ratio: the same exponential through their logarithms.
  return std::exp(std::log(a.density) + f * (std::log(b.density) - std::log(a.density)));
}

}  // namespace vk::host
