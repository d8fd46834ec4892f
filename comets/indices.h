// What the host numbers on a comet's jets vessel, in the order the class set-up creates it.
// The modules, their tests and the demo mission name them from here.
#pragma once

#include "frame/api/types.h"

namespace vk::comets {

inline constexpr UINT kTank = 0;
inline constexpr UINT kPlusYJet = 0;  // thrusters of zero thrust, switched by their level
inline constexpr UINT kMinusYJet = 1;
inline constexpr UINT kPlusYStream = 0;   // on the +y jet
inline constexpr UINT kMinusYStream = 1;  // on the -y jet

}  // namespace vk::comets
