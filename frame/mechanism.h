// A movable mechanism: its state, its position (0 stowed end, 1 deployed end, also the
// state of the animation showing it) and the animation id.
#pragma once

#include <cstdint>

#include "frame/api/api.h"

namespace vk {

// Any 32-bit value a scenario line wrote; the four named ones are the rest and motion states.
using MechanismState = std::int32_t;
enum : MechanismState { Stowed = 0, Deployed = 1, Stowing = 2, Deploying = 3 };

// Stowed or Stowing become Deploying; anything else becomes Stowing. The position is kept.
void toggle(MechanismState &state);

// One frame of motion at rate (per second) over dt seconds. Below 2 nothing happens.
// Stowing: position falls to 0, then the state becomes Stowed in the next step.
// Deploying (or any value above 2): position rises to 1, then Deployed in the next step.
// The animation is set to the position in every step that reaches this far.
void step(const VESSEL &vessel, MechanismState &state, double &pos, UINT anim, double rate,
          double dt);

}  // namespace vk
