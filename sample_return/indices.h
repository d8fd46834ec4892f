// What the host numbers on the sample-return bus and on its capsule, in the order their class
// set-ups create it. The modules, their tests and the demo mission name them from here.
#pragma once

#include "frame/api/types.h"

namespace vk::sample_return {

// The bus (class VELKOR).
namespace bus {
inline constexpr UINT kBusMesh = 0;        // the bus with its solar panels
inline constexpr UINT kCapsuleMesh = 1;    // the capsule and collector, removed after release
inline constexpr UINT kCollectorAnim = 0;  // "SRC": the particle collector
inline constexpr UINT kPanelsAnim = 1;     // "SOLP": the solar panels, folded at 1
}  // namespace bus

// The capsule (class VELKOR_SRC).
namespace capsule {
inline constexpr UINT kCapsuleMesh = 0;       // the capsule with both parachutes packed
inline constexpr UINT kDrgAnim = 0;           // "DRG": the second parachute opens
inline constexpr UINT kMainAnim = 1;          // "MAIN": the first parachute, open at 0
inline constexpr UINT kChuteAnim = 2;         // "CHUTE": the second parachute laid down
inline constexpr UINT kReentryStream = 0;     // the re-entry glow
inline constexpr UINT kSecondChuteGroup = 0;  // groups of the capsule mesh: the parachutes
inline constexpr UINT kFirstChuteGroup = 5;
}  // namespace capsule

}  // namespace vk::sample_return
