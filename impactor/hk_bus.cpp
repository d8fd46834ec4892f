// HK_Bus: the flyby bus of the impactor mission. It carries the impactor below its -z end
// until key J releases it, turns its two-axis high-gain antenna toward the Earth once key K
// has deployed it, and swings its solar panel open on key G.
#include <cmath>
#include <cstdint>
#include <optional>

#include "frame/angles.h"
#include "frame/api/api.h"
#include "frame/carrier.h"
#include "frame/keys.h"
#include "frame/mechanism.h"
#include "frame/module_entry.h"
#include "frame/pointing.h"
#include "impactor/indices.h"

namespace vk::impactor {
namespace {

// The impactor is drawn where it is carried.
constexpr VECTOR3 kImpactorOffset{0, 0, -1.36};

// Both antenna axes and the panel move 0.1 state units per second.
constexpr double kRate = 0.1;
constexpr double kElevationRange = 1.2566370614359172;  // 72 degrees of elevation per unit

// The antenna's two axes and the panel's two wings, turned about their hinges. The records
// are module-wide: the host keeps their addresses for as long as any bus exists.
const UINT kAzimuthGroups[] = {15};
const UINT kElevationGroups[] = {1, 2, 3, 4};
const UINT kPanelGroupsA[] = {10};
const UINT kPanelGroupsB[] = {9};

MGROUP_ROTATE *azimuth_rotation() {
  static MGROUP_ROTATE rotation(bus::kBusMesh, kAzimuthGroups, 1, {0, 0, 0.084}, {0, 0, -1},
                                static_cast<float>(kTwoPi));
  return &rotation;
}

MGROUP_ROTATE *elevation_rotation() {
  static MGROUP_ROTATE rotation(bus::kBusMesh, kElevationGroups, 4, {0, 0, 0.88}, {-1, 0, 0},
                                static_cast<float>(0.4 * kPi));
  return &rotation;
}

MGROUP_ROTATE *panel_rotation_a() {
  static MGROUP_ROTATE rotation(bus::kBusMesh, kPanelGroupsA, 1, {0.007, -0.92, 0}, {0, 0, -1},
                                static_cast<float>(0.2 * kPi));
  return &rotation;
}

MGROUP_ROTATE *panel_rotation_b() {
  static MGROUP_ROTATE rotation(bus::kBusMesh, kPanelGroupsB, 1, {0.007, -0.92, 0}, {0, 0, 1},
                                static_cast<float>(0.2 * kPi));
  return &rotation;
}

// hga_state: stowed, or deployed and tracking the Earth.
enum : std::int32_t { kHgaStowed = 0, kHgaTracking = 1 };

}  // namespace

// Saving, loading, the start-up refill, the stack's mass and the head-up display are the
// carrier's (frame/carrier.h), from the values below.
class HK_Bus : public Carrier<HK_Bus> {
 public:
  using Carrier::Carrier;

  void clbkClassSetup(FILEHANDLE cfg) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override;

  MechanismState panel_state;
  THRUSTER_HANDLE thrusters[34];
  THRUSTER_HANDLE group_buffer[4];
  PROPELLANT_HANDLE tank;
  ANIMATIONCOMPONENT_HANDLE hga_azimuth_component;
  UINT anim_hga_elevation;
  UINT anim_hga_azimuth;
  UINT anim_panel;
  double hga_elevation;
  double hga_azimuth;
  double panel_pos;
  std::int32_t hga_state;
  std::int32_t configuration;

  // The values the carrier reads.
  static const CarrierDesign kDesign;
  static const ScenarioKey<HK_Bus> kScenarioKeys[];
  static const HintRow<HK_Bus> kHudRows[];

 private:
  void define_animations();
  void track_earth(double a);
};

// Empty mass with and without the 372 kg impactor; the impactor leaves from where its mesh was
// drawn, at 0.3 m/s along -z, with full tanks.
const CarrierDesign HK_Bus::kDesign{
    .airframe = {.cw_z_pos = 0.5,
                 .cw_z_neg = 0.5,
                 .cw_x = 0.5,
                 .cw_y = 0.5,
                 .wing_aspect = 0.7,
                 .wing_effectiveness = 2.5,
                 .rot_drag = {0.5, 0.5, 0.5},
                 .trim_scale = 0.05,
                 .pmi = {0.75, 0.7, 0.35},
                 .cross_sections = {6, 6, 4},
                 .size = 2,
                 .camera_offset = {0, 2, -4},
                 .touchdown = {{0, 1, -2}, {1, -1, -2}, {-1, -1, -2}},
                 .tank_mass = 86,
                 .attitude_thrust = 10,
                 .isp = 2500},
    .mesh = "Hoskar/HK_Bus",
    .payload_mesh = "Hoskar/HK_Impactor",
    .payload_mesh_offset = &kImpactorOffset,
    .mesh_visibility = 3,  // external and cockpit views
    .dock = {.pos = {0, 0, 0}, .dir = {0, 1, 0}, .rot = {0, 0, 1}},
    .payload = {.mesh = bus::kImpactorMesh,
                .carrier_empty_mass = 515,
                .stack_empty_mass = 887,
                .release = {.class_name = "Vessels/Hoskar/HK_Impactor",
                            .fixed_name = "HK-Impactor",
                            .name_suffix = nullptr,
                            .offset = kImpactorOffset,
                            .velocity = {0, 0, -0.3},
                            .fill_propellant = true}},
    .exhaust_velocity = 2500,
};

const ScenarioKey<HK_Bus> HK_Bus::kScenarioKeys[] = {
    integer_key("CONFIGURATION", &HK_Bus::configuration),
    mechanism_key("ANT", &HK_Bus::hga_state, &HK_Bus::hga_elevation, &HK_Bus::anim_hga_elevation,
                  &HK_Bus::hga_azimuth, &HK_Bus::anim_hga_azimuth),
    mechanism_key("SOLP", &HK_Bus::panel_state, &HK_Bus::panel_pos, &HK_Bus::anim_panel)};

// The panel starts at position 1 in state 1; G sends it toward 0, so its hint asks for 1.
const HintRow<HK_Bus> HK_Bus::kHudRows[] = {
    {168, "K = Deploy HGA", [](const HK_Bus &bus) { return bus.hga_state == kHgaStowed; }},
    {184, "G = Deploy Solar Panel", [](const HK_Bus &bus) { return bus.panel_state == Deployed; }},
    {200, "J = Jettison Impactor", [](const HK_Bus &bus) { return bus.configuration == 0; }}};

void HK_Bus::clbkClassSetup(FILEHANDLE) {
  hga_elevation = 0.0;
  hga_azimuth = 0.0;
  hga_state = kHgaStowed;
  panel_pos = 1.0;
  panel_state = Deployed;
  define_animations();
  configuration = 0;
  set_up_carrier();
}

void HK_Bus::define_animations() {
  anim_hga_azimuth = CreateAnimation(0.0);
  hga_azimuth_component = AddAnimationComponent(anim_hga_azimuth, 0, 1, azimuth_rotation());
  // The dish rides on the azimuth turn.
  anim_hga_elevation = CreateAnimation(0.0);
  AddAnimationComponent(anim_hga_elevation, 0, 1, elevation_rotation(), hga_azimuth_component);
  anim_panel = CreateAnimation(1.0);
  AddAnimationComponent(anim_panel, 0, 1, panel_rotation_a());
  AddAnimationComponent(anim_panel, 0, 1, panel_rotation_b());
}

void HK_Bus::clbkPostStep(double, double simdt, double) {
  const double a = kRate * simdt;
  remove_payload_mesh();
  if (hga_state == kHgaTracking) track_earth(a);
  SetAnimation(anim_hga_elevation, hga_elevation);
  SetAnimation(anim_hga_azimuth, hga_azimuth);
  step(*this, panel_state, panel_pos, anim_panel, kRate, simdt);
}

// One step of each antenna axis toward the Earth. Without an Earth the antenna holds.
void HK_Bus::track_earth(double a) {
  const std::optional<VECTOR3> earth = body_in_vessel_frame(*this, "Earth");
  if (!earth) return;
  const auto [x, y, z] = *earth;

  double azimuth = std::atan2(x, y);
  if (azimuth < 0) azimuth += kTwoPi;
  hga_azimuth = turn_toward(hga_azimuth, azimuth / kTwoPi, a);

  // Angle off the +z axis, clamped to the 72 degrees the dish can tilt.
  double target = std::atan2(std::sqrt(x * x + y * y), z) / kElevationRange;
  if (target > 1) target = 1;
  const double e = target - hga_elevation;
  if (std::fabs(e) < a)
    hga_elevation = target;
  else if (e > 0)
    hga_elevation += a;
  else if (e < 0)
    hga_elevation -= a;
}

int HK_Bus::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  if (!key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_G:
      if (panel_state == Deployed) toggle(panel_state);
      return 1;
    case OAPI_KEY_J:
      release_payload();
      return 1;
    case OAPI_KEY_K:
      if (hga_state == kHgaStowed) hga_state = kHgaTracking;
      return 1;
    default:
      return 0;
  }
}

}  // namespace vk::impactor

VESSELKIT_MODULE(vk::impactor::HK_Bus, "Sep 23 2010")
