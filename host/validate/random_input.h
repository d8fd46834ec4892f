// Seeded random input for the checks: frames with key events and time acceleration, and
// hostile scenario lines.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "host/world/world.h"

namespace vk::validate {

struct KeyEvent {
  DWORD key;
  bool down;
  host::KeyMods mods;
};

// One frame: a change of time acceleration (0: none) and the key events before it.
struct FramePlan {
  double warp = 0;
  std::vector<KeyEvent> keys;
};

// Random frames: about one in three with a key event (any scan code, main keys more often and
// the `favoured` ones most; with and without either Shift and Control), a change of time
// acceleration up to `max_warp` now and then.
std::vector<FramePlan> plan_frames(std::mt19937_64 &rng, int frames,
                                   const std::vector<DWORD> &favoured, double max_warp = 100);

// Applies a frame's events to the world's first vessel, then steps 0.1 s.
void play(host::World &world, const FramePlan &frame);

// A vessel's scenario block of hostile lines: unknown keys, the known keys with NaN,
// infinities, 1e400, huge and negative integers, missing values, 10 kB lines, raw bytes.
std::vector<std::string> hostile_lines(std::mt19937_64 &rng, const std::vector<std::string> &keys);

}  // namespace vk::validate
