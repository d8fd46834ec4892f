// A test vessel that uses every shared vessel behaviour with fixed, known values; the tests
// read these values here and observe the vessel through the host.
#pragma once

#include "frame/api/types.h"

namespace rig {
constexpr double empty_mass = 100;  // kg
constexpr double tank_max = 50;     // kg
constexpr double tank_start = 20;   // kg, the class set-up's propellant mass
constexpr double refill_mass = 40;  // kg, the start-up refill
constexpr double base_thrust = 18;  // N
constexpr double isp = 2500;        // m/s, also the exhaust velocity of the status block
constexpr double slp_rate = 0.1;    // per second
constexpr double ant_rate = 0.05;   // per second
constexpr double dish_rate = 0.1;   // turns per second

constexpr const char *release_class = "Vessels/Fixture/frame_rig";
// Key J: a fixed name, the releasing vessel's propellant level.
constexpr const char *fixed_name = "Dropped-Craft";
constexpr VECTOR3 fixed_offset{0.5, -0.25, 1.57};
constexpr VECTOR3 fixed_velocity{0.1, 0.05, 0.3};
// Key B: the vessel's own name and a suffix, a full tank.
constexpr const char *name_suffix = "-Drop";
constexpr VECTOR3 suffix_offset{0, 0, -1.36};
constexpr VECTOR3 suffix_velocity{0, 0, -0.3};

// Animations, in creation order: the arm, the dish (the arm's second position, one turn
// per unit, turned toward the Earth while the arm is deployed) and the antenna.
constexpr UINT anim_slp = 0;
constexpr UINT anim_dish = 1;
constexpr UINT anim_ant = 2;

constexpr int hud_rows[3] = {168, 184, 200};
constexpr const char *hud_texts[3] = {"K = Move Arm", "G = Move Antenna", "J = Release Craft"};
}  // namespace rig
