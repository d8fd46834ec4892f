// What the host numbers on a service structure, in the order the class set-up creates it.
// The modules, their tests and the demo mission name them from here.
#pragma once

#include "frame/api/types.h"

namespace vk::launch_pad {

inline constexpr UINT kTowerMesh = 0;    // the structure; the animations act on it
inline constexpr UINT kTank = 0;         // feeds the two emitters
inline constexpr UINT kVentEmitter = 0;  // thrusters of zero thrust, switched by their level
inline constexpr UINT kBaseEmitter = 1;
inline constexpr UINT kVentStream = 0;       // on the vent emitter
inline constexpr UINT kCloudStream = 1;      // on the base emitter
inline constexpr UINT kUmbAnim = 0;          // "UMB": the umbilical arm
inline constexpr UINT kTowerAnim = 1;        // "TOWER": the tower rolling back
inline constexpr UINT kFirstFloodlight = 0;  // the three lights, switched together
inline constexpr UINT kFloodlightCount = 3;

}  // namespace vk::launch_pad
