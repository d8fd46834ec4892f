// HK_Bus: the flyby bus of the impactor mission. It carries the impactor below its -z end
// until key J releases it, turns its two-axis high-gain antenna toward the Earth once key K
// has deployed it, and swings its solar panel open on key G.
#include <cmath>
#include <cstdint>
#include <optional>

#include "frame/angles.h"
#include "frame/api/api.h"
#include "frame/attitude_thrusters.h"
#include "frame/keys.h"
#include "frame/lift_table.h"
#include "frame/mechanism.h"
#include "frame/module_entry.h"
#include "frame/payload.h"
#include "frame/pointing.h"
#include "frame/refill.h"
#include "frame/release.h"
#include "frame/scenario_lines.h"
#include "frame/status_block.h"
#include "impactor/indices.h"

namespace vk::impactor {
namespace {

// Physical make-up, in the order the class set-up applies it.
constexpr double kCW[4] = {0.5, 0.5, 0.5, 0.5};  // positive z, negative z, x, y
constexpr double kWingAspect = 0.7;
constexpr double kWingEffectiveness = 2.5;
constexpr VECTOR3 kRotDrag{0.5, 0.5, 0.5};
constexpr double kTrimScale = 0.05;
constexpr VECTOR3 kPMI{0.75, 0.7, 0.35};
constexpr VECTOR3 kCrossSections{6, 6, 4};
constexpr double kSize = 2;
constexpr VECTOR3 kCameraOffset{0, 2, -4};
constexpr VECTOR3 kTouchdown[3] = {{0, 1, -2}, {1, -1, -2}, {-1, -1, -2}};
constexpr VECTOR3 kDockPos{0, 0, 0}, kDockDir{0, 1, 0}, kDockRot{0, 0, 1};

// Meshes: the bus, and the impactor drawn where it is carried.
constexpr VECTOR3 kImpactorOffset{0, 0, -1.36};
constexpr WORD kVisibility = 3;  // external and cockpit views

// Propellant and attitude thrusters.
constexpr double kTankMass = 86;
constexpr double kBaseThrust = 10;
constexpr double kIsp = 2500;

// Empty mass with and without the 372 kg impactor.
constexpr double kStackEmptyMass = 887;
constexpr double kBusEmptyMass = 515;

// Both antenna axes and the panel move 0.1 state units per second.
constexpr double kRate = 0.1;
constexpr double kElevationRange = 1.2566370614359172;  // 72 degrees of elevation per unit
constexpr double kExhaustVelocity = 2500;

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

// The impactor leaves from where its mesh was drawn, at 0.3 m/s along -z, with full tanks.
constexpr CarriedPayload kImpactor{
    .mesh = bus::kImpactorMesh,
    .carrier_empty_mass = kBusEmptyMass,
    .stack_empty_mass = kStackEmptyMass,
    .release = {.class_name = "Vessels/Hoskar/HK_Impactor",
                .fixed_name = "HK-Impactor",
                .name_suffix = nullptr,
                .offset = kImpactorOffset,
                .velocity = {0, 0, -0.3},
                .fill_propellant = true},
};

// hga_state: stowed, or deployed and tracking the Earth.
enum : std::int32_t { kHgaStowed = 0, kHgaTracking = 1 };

}  // namespace

class HK_Bus : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkClassSetup(FILEHANDLE cfg) override;
  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override;
  void clbkAfterCreation() override;
  void clbkBeforeStep(double simt, double simdt, double mjd) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
  void clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hdc) override;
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

 private:
  void define_animations();
  void track_earth(double a);
  void release_impactor();
};

namespace {

constexpr ScenarioKey<HK_Bus> kScenarioKeys[] = {
    integer_key("CONFIGURATION", &HK_Bus::configuration),
    mechanism_key("ANT", &HK_Bus::hga_state, &HK_Bus::hga_elevation, &HK_Bus::anim_hga_elevation,
                  &HK_Bus::hga_azimuth, &HK_Bus::anim_hga_azimuth),
    mechanism_key("SOLP", &HK_Bus::panel_state, &HK_Bus::panel_pos, &HK_Bus::anim_panel)};

// The panel starts at position 1 in state 1; G sends it toward 0, so its hint asks for 1.
constexpr HintRow<HK_Bus> kHudRows[] = {
    {168, "K = Deploy HGA", [](const HK_Bus &bus) { return bus.hga_state == kHgaStowed; }},
    {184, "G = Deploy Solar Panel", [](const HK_Bus &bus) { return bus.panel_state == Deployed; }},
    {200, "J = Jettison Impactor", [](const HK_Bus &bus) { return bus.configuration == 0; }}};

}  // namespace

void HK_Bus::clbkClassSetup(FILEHANDLE) {
  hga_elevation = 0.0;
  hga_azimuth = 0.0;
  hga_state = kHgaStowed;
  panel_pos = 1.0;
  panel_state = Deployed;
  define_animations();
  configuration = 0;

  SetCW(kCW[0], kCW[1], kCW[2], kCW[3]);
  SetWingAspect(kWingAspect);
  SetWingEffectiveness(kWingEffectiveness);
  SetRotDrag(kRotDrag);
  SetTrimScale(kTrimScale);
  SetPMI(kPMI);
  SetCrossSections(kCrossSections);
  SetSize(kSize);

  SetMeshVisibilityMode(AddMesh("Hoskar/HK_Bus"), kVisibility);
  SetMeshVisibilityMode(AddMesh("Hoskar/HK_Impactor", &kImpactorOffset), kVisibility);

  SetCameraOffset(kCameraOffset);
  SetLiftCoeffFunc(lift_coefficient);
  SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
  SetDockParams(kDockPos, kDockDir, kDockRot);

  tank = CreatePropellantResource(kTankMass, kTankMass, 1.0);
  create_attitude_thrusters(*this, kBaseThrust, kIsp, tank, thrusters, group_buffer);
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

void HK_Bus::clbkSaveState(FILEHANDLE scn) {
  save_lines(*this, scn, kScenarioKeys);
}

void HK_Bus::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  load_lines(*this, scn, status, kScenarioKeys);
}

void HK_Bus::clbkAfterCreation() {
  startup_refill(*this, tank, kTankMass);
}

void HK_Bus::clbkBeforeStep(double, double, double) {
  set_stack_mass(*this, kImpactor, configuration);
}

void HK_Bus::clbkPostStep(double, double simdt, double) {
  const double a = kRate * simdt;
  remove_payload_mesh(*this, kImpactor, configuration);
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

void HK_Bus::clbkDrawHUD(int, const HUDPAINTSPEC *hps, HDC hdc) {
  draw_status_block(*this, *hps, hdc, tank, kExhaustVelocity, kHudRows);
}

int HK_Bus::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  if (!key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_G:
      if (panel_state == Deployed) toggle(panel_state);
      return 1;
    case OAPI_KEY_J:
      release_impactor();
      return 1;
    case OAPI_KEY_K:
      if (hga_state == kHgaStowed) hga_state = kHgaTracking;
      return 1;
    default:
      return 0;
  }
}

// The bus counts the impactor as gone whatever the host makes of the request.
void HK_Bus::release_impactor() {
  release_payload(*this, kImpactor, configuration);
}

}  // namespace vk::impactor

VESSELKIT_MODULE(vk::impactor::HK_Bus, "Sep 23 2010")
