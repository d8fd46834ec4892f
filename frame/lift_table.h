// The lift-coefficient table shared by every module that registers a lift function.
#pragma once

namespace vk {
// Lift coefficient at angle of attack aoa (radians); the table is built on the first call.
double lift_coefficient(double aoa);
}  // namespace vk
