// What the host numbers on a probe, in the order the class set-up creates it. The modules,
// their tests and the demo mission name them from here.
#pragma once

#include "frame/api/types.h"

namespace vk::probes {

// Meshes.
inline constexpr UINT kProbeMesh = 0;   // the probe itself; the animations act on it
inline constexpr UINT kProbeAMesh = 1;  // probe B only: probe A stacked, removed after release

// Animations.
inline constexpr UINT kSlpAnim = 0;  // solar panels and high-gain antenna boom
inline constexpr UINT kHgaAnim = 1;  // high-gain antenna dish, one turn per unit
inline constexpr UINT kAntAnim = 2;  // boom, antennas and lens covers

}  // namespace vk::probes
