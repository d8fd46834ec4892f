// The Earth's atmosphere of the host: the 1976 standard atmosphere.
#pragma once

namespace vk::host {

// Density above which no air is left: the profile ends here, m.
constexpr double kAtmosphereTop = 200000;
// Sea-level density of the standard atmosphere, kg/m^3.
constexpr double kSeaLevelDensity = 1.225;

// Air density at a geometric altitude above the mean radius, kg/m^3: the seven layers of the
// 1976 standard atmosphere up to 86 km, then its tabulated densities up to kAtmosphereTop,
// exponential between table points; 0 above the top. Below 0 m the lowest layer continues.
double standard_density(double altitude);

}  // namespace vk::host
