/*
 * Implements the rig, a small vessel that passes its fields to the shared vk helpers and holds
 * little logic itself. Class set-up gives the fields their first values and creates the tank,
 * thrusters and animations; a scenario may then overwrite the states and positions through the key
 * table that also saves them. Keys only change a mechanism's state or release a craft, and the
 * post-step turns the states into motion. The HUD reads the same states to choose its hints.
 */
#include "tests/frame/frame_rig.h"

#include <cmath>
#include <cstdint>

#include "frame/angles.h"
#include "frame/attitude_thrusters.h"
#include "frame/keys.h"
#include "frame/lift_table.h"
#include "frame/mechanism.h"
#include "frame/module_entry.h"
#include "frame/pointing.h"
#include "frame/refill.h"
#include "frame/release.h"
#include "frame/scenario_lines.h"
#include "frame/status_block.h"

// Fields as a vessel module keeps them; the tests see them through the host only.
class frame_rig : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkClassSetup(FILEHANDLE cfg) override;
  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override;
  void clbkAfterCreation() override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
  void clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hdc) override;
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override;

  vk::MechanismState slp_state;  // "SLP": arm, with the dish as its second position
  vk::MechanismState ant_state;  // "ANT"
  std::int32_t released;         // "REL": crafts released so far
  THRUSTER_HANDLE thrusters[34];
  // Scratch list for thruster groups, sized for the largest of them, which has four members. It is
  // refilled from group to group, so its contents mean nothing after set-up.
  THRUSTER_HANDLE group_buffer[4];
  PROPELLANT_HANDLE tank;
  UINT anim_slp;
  UINT anim_dish;
  UINT anim_ant;
  double slp_pos;
  double dish_pos;
  double ant_pos;
};

namespace {

constexpr vk::ScenarioKey<frame_rig> kKeys[] = {
    vk::integer_key("REL", &frame_rig::released),
    vk::mechanism_key("SLP", &frame_rig::slp_state, &frame_rig::slp_pos, &frame_rig::anim_slp,
                      &frame_rig::dish_pos, &frame_rig::anim_dish),
    vk::mechanism_key("ANT", &frame_rig::ant_state, &frame_rig::ant_pos, &frame_rig::anim_ant)};

// Each hint has a condition on the vessel, so it goes away once its action has been used: the arm
// and antenna hints need the stowed state, the release hint a count of zero.
const vk::HintRow<frame_rig> kHudRows[] = {
    {rig::hud_rows[0], rig::hud_texts[0],
     [](const frame_rig &v) { return v.slp_state == vk::Stowed; }},
    {rig::hud_rows[1], rig::hud_texts[1],
     [](const frame_rig &v) { return v.ant_state == vk::Stowed; }},
    {rig::hud_rows[2], rig::hud_texts[2], [](const frame_rig &v) { return v.released == 0; }}};

// Either the fixed name or the suffix is set and the other is null. The last flag is false to pass
// on this vessel's propellant level and true for a full tank.
constexpr vk::ReleaseSpec kFixedRelease{rig::release_class, rig::fixed_name,     nullptr,
                                        rig::fixed_offset,  rig::fixed_velocity, false};
constexpr vk::ReleaseSpec kSuffixRelease{
    rig::release_class, nullptr, rig::name_suffix, rig::suffix_offset, rig::suffix_velocity, true};

}  // namespace

void frame_rig::clbkClassSetup(FILEHANDLE) {
  // The inherited constructors leave these fields without a value, so they are set here, before
  // the animations exist and a scenario is read.
  slp_state = vk::Stowed;
  ant_state = vk::Stowed;
  released = 0;
  slp_pos = 0;
  dish_pos = 0;
  ant_pos = 0;
  SetEmptyMass(rig::empty_mass);
  SetLiftCoeffFunc(vk::lift_coefficient);
  // The tank comes first because the thrusters are created with its handle.
  tank = CreatePropellantResource(rig::tank_max, rig::tank_start);
  vk::create_attitude_thrusters(*this, rig::base_thrust, rig::isp, tank, thrusters, group_buffer);
  // The order of creation gives the indices 0, 1 and 2 that the tests use as rig::anim_slp,
  // anim_dish and anim_ant.
  anim_slp = CreateAnimation(0);
  anim_dish = CreateAnimation(0);
  anim_ant = CreateAnimation(0);
}

void frame_rig::clbkSaveState(FILEHANDLE scn) {
  vk::save_lines(*this, scn, kKeys);
}

void frame_rig::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  vk::load_lines(*this, scn, status, kKeys);
}

void frame_rig::clbkAfterCreation() {
  vk::startup_refill(*this, tank, rig::refill_mass);
}

void frame_rig::clbkPostStep(double, double simdt, double) {
  vk::step(*this, slp_state, slp_pos, anim_slp, rig::slp_rate, simdt);
  // Tested after the arm has been stepped, so the dish can start turning in the same frame in
  // which the arm comes to rest.
  if (slp_state == vk::Deployed) {
    if (auto earth = vk::body_in_vessel_frame(*this, "Earth")) {
      double a = std::atan2(earth->x, -earth->z);
      // atan2 gives -pi to pi, while the dish counts turns from 0 to 1. An Earth at x = -1, z = 0
      // gives -pi/2, which becomes 3 pi/2 and a target of 0.75.
      if (a < 0) a += vk::kTwoPi;
      dish_pos = vk::turn_toward(dish_pos, a / vk::kTwoPi, rig::dish_rate * simdt);
      SetAnimation(anim_dish, dish_pos);
    }
  }
  vk::step(*this, ant_state, ant_pos, anim_ant, rig::ant_rate, simdt);
}

void frame_rig::clbkDrawHUD(int, const HUDPAINTSPEC *hps, HDC hdc) {
  vk::draw_status_block(*this, *hps, hdc, tank, rig::isp, kHudRows);
}

int frame_rig::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  if (!vk::key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_K:
      vk::toggle(slp_state);
      return 1;
    case OAPI_KEY_G:
      vk::toggle(ant_state);
      return 1;
    case OAPI_KEY_J:
      // The count sets no limit, so J and B can be pressed again and again. It is saved as "REL"
      // and hides the release hint from the first craft on.
      ++released;
      vk::release_craft(*this, kFixedRelease);
      return 1;
    case OAPI_KEY_B:
      ++released;
      vk::release_craft(*this, kSuffixRelease);
      return 1;
    default:
      return 0;
  }
}

VESSELKIT_MODULE(frame_rig, "Sep 23 2010")
