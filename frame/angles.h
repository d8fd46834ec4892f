// The circle's constants, one definition for the modules and the host.
#pragma once

namespace vk {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kRadPerDeg = kPi / 180;

}  // namespace vk
