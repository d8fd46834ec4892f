// The air of a body: none, the 1976 standard atmosphere, or a table of densities.
#pragma once

#include <vector>

namespace vk::host {

// Altitude above which the standard atmosphere has no air left, m.
constexpr double kAtmosphereTop = 200000;
// Sea-level density of the standard atmosphere, kg/m^3.
constexpr double kSeaLevelDensity = 1.225;

// Air density at a geometric altitude above the mean radius, kg/m^3: the seven layers of the
// 1976 standard atmosphere up to 86 km, then its tabulated densities up to kAtmosphereTop,
// exponential between table points; 0 above the top. Below 0 m the lowest layer continues.
double standard_density(double altitude);

// Air temperature of the 1976 standard atmosphere at a geometric altitude, K: its seven
// layers to 86 km, then its formulas for the thermosphere; NaN above kAtmosphereTop.
double standard_temperature(double altitude);
// Speed of sound in air of that temperature, m/s, as the standard gives it (ratio of specific
// heats 1.4, the molar mass of air at sea level).
double standard_speed_of_sound(double temperature);

struct Atmosphere {
  enum class Model { None, Standard, Table };
  struct Point {
    double altitude;  // m
    double density;   // kg/m^3, positive
  };

  Model model = Model::None;
  // For Model::Table: at least two points, altitudes rising. The density is exponential
  // between points, the lowest point's segment continues below it, and above the highest
  // point there is no air.
  std::vector<Point> table;

  // kg/m^3 at an altitude above the body's mean radius; 0 without air (also for NaN).
  double density(double altitude) const;
  // K at an altitude; NaN where the model gives none: only the standard atmosphere has a
  // temperature (a table gives densities alone), and none where there is no air.
  double temperature(double altitude) const;
  // The altitude above which there is no air: -infinity without any.
  double ceiling() const;
  // "None", "Standard" or "Table", as the solar-system file names the model.
  const char *model_name() const;
};

}  // namespace vk::host
