// What the host numbers on the flyby bus and on the impactor, in the order their class
// set-ups create it. The modules, their tests and the demo mission name them from here.
#pragma once

#include "frame/api/types.h"

namespace vk::impactor {

// The flyby bus (HK_Bus).
namespace bus {
inline constexpr UINT kBusMesh = 0;           // the bus; the animations act on it
inline constexpr UINT kImpactorMesh = 1;      // the impactor carried, removed after release
inline constexpr UINT kHgaAzimuthAnim = 0;    // one turn per unit about -z
inline constexpr UINT kHgaElevationAnim = 1;  // 72 degrees per unit, riding on the azimuth
inline constexpr UINT kPanelAnim = 2;         // "SOLP": the solar panel, folded at 1
}  // namespace bus

// The impactor (HK_Impactor).
namespace craft {
inline constexpr UINT kImpactorMesh = 0;
inline constexpr UINT kTank = 0;           // propellant of the attitude thrusters
inline constexpr UINT kPlumeTank = 1;      // propellant of the plume
inline constexpr UINT kPlumeThruster = 0;  // created first, before the attitude set
inline constexpr UINT kPlumeStream = 0;    // the plume, on that thruster
}  // namespace craft

}  // namespace vk::impactor
