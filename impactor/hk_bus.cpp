// HK_Bus: the flyby bus of the impactor mission. It carries the impactor below its -z end
// until key J releases it, turns its two-axis high-gain antenna toward the Earth once key K
// has deployed it, and swings its solar panel open on key G.
#include <cmath>
#include <cstdint>
#include <optional>

#include "frame/api/api.h"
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

namespace {

constexpr double pi = 3.141592653589793;

// Physical make-up, in the order the class set-up applies it.
constexpr double cw[4] = {0.5, 0.5, 0.5, 0.5};  // positive z, negative z, x, y
constexpr double wing_aspect = 0.7;
constexpr double wing_effectiveness = 2.5;
constexpr VECTOR3 rot_drag{0.5, 0.5, 0.5};
constexpr double trim_scale = 0.05;
constexpr VECTOR3 pmi{0.75, 0.7, 0.35};
constexpr VECTOR3 cross_sections{6, 6, 4};
constexpr double size = 2;
constexpr VECTOR3 camera_offset{0, 2, -4};
constexpr VECTOR3 touchdown[3] = {{0, 1, -2}, {1, -1, -2}, {-1, -1, -2}};
constexpr VECTOR3 dock_pos{0, 0, 0}, dock_dir{0, 1, 0}, dock_rot{0, 0, 1};

// Meshes: the bus, and the impactor drawn where it is carried.
constexpr UINT impactor_mesh = 1;
constexpr VECTOR3 impactor_offset{0, 0, -1.36};
constexpr WORD visibility = 3;  // external and cockpit views

// Propellant and attitude thrusters.
constexpr double tank_mass = 86;
constexpr double base_thrust = 10;
constexpr double isp = 2500;

// Empty mass with and without the 372 kg impactor.
constexpr double stack_empty_mass = 887;
constexpr double bus_empty_mass = 515;

// Both antenna axes and the panel move 0.1 state units per second.
constexpr double rate = 0.1;
constexpr double elevation_range = 1.2566370614359172;  // 72 degrees of elevation per unit
constexpr double exhaust_velocity = 2500;

// The antenna's two axes and the panel's two wings, turned about their hinges. The records
// are module-wide: the host keeps their addresses for as long as any bus exists.
static const UINT azimuth_groups[] = {15};
static const UINT elevation_groups[] = {1, 2, 3, 4};
static const UINT panel_groups_a[] = {10};
static const UINT panel_groups_b[] = {9};

MGROUP_ROTATE *azimuth_rotation() {
  static MGROUP_ROTATE rotation(0, azimuth_groups, 1, {0, 0, 0.084}, {0, 0, -1},
                                static_cast<float>(2 * pi));
  return &rotation;
}

MGROUP_ROTATE *elevation_rotation() {
  static MGROUP_ROTATE rotation(0, elevation_groups, 4, {0, 0, 0.88}, {-1, 0, 0},
                                static_cast<float>(0.4 * pi));
  return &rotation;
}

MGROUP_ROTATE *panel_rotation_a() {
  static MGROUP_ROTATE rotation(0, panel_groups_a, 1, {0.007, -0.92, 0}, {0, 0, -1},
                                static_cast<float>(0.2 * pi));
  return &rotation;
}

MGROUP_ROTATE *panel_rotation_b() {
  static MGROUP_ROTATE rotation(0, panel_groups_b, 1, {0.007, -0.92, 0}, {0, 0, 1},
                                static_cast<float>(0.2 * pi));
  return &rotation;
}

constexpr vk::ReleaseSpec impactor_release{
    "Vessels/Hoskar/HK_Impactor", "HK-Impactor", nullptr, impactor_offset, {0, 0, -0.3}, true};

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
  void DefineAnimations();
  void TrackEarth(double a);
  void ReleaseImpactor();
};

namespace {

constexpr vk::ScenarioKey<HK_Bus> scenario_keys[] = {
    vk::integer_key("CONFIGURATION", &HK_Bus::configuration),
    vk::mechanism_key("ANT", &HK_Bus::hga_state, &HK_Bus::hga_elevation,
                      &HK_Bus::anim_hga_elevation, &HK_Bus::hga_azimuth, &HK_Bus::anim_hga_azimuth),
    vk::mechanism_key("SOLP", &HK_Bus::panel_state, &HK_Bus::panel_pos, &HK_Bus::anim_panel)};

// The panel starts at position 1 in state 1; G sends it toward 0, so its hint asks for 1.
constexpr vk::HintRow<HK_Bus> hud_rows[] = {
    {168, "K = Deploy HGA", [](const HK_Bus &bus) { return bus.hga_state == 0; }},
    {184, "G = Deploy Solar Panel", [](const HK_Bus &bus) { return bus.panel_state == 1; }},
    {200, "J = Jettison Impactor", [](const HK_Bus &bus) { return bus.configuration == 0; }}};

}  // namespace

void HK_Bus::clbkClassSetup(FILEHANDLE) {
  hga_elevation = 0.0;
  hga_azimuth = 0.0;
  hga_state = 0;
  panel_pos = 1.0;
  panel_state = 1;
  DefineAnimations();
  configuration = 0;

  SetCW(cw[0], cw[1], cw[2], cw[3]);
  SetWingAspect(wing_aspect);
  SetWingEffectiveness(wing_effectiveness);
  SetRotDrag(rot_drag);
  SetTrimScale(trim_scale);
  SetPMI(pmi);
  SetCrossSections(cross_sections);
  SetSize(size);

  SetMeshVisibilityMode(AddMesh("Hoskar/HK_Bus"), visibility);
  SetMeshVisibilityMode(AddMesh("Hoskar/HK_Impactor", &impactor_offset), visibility);

  SetCameraOffset(camera_offset);
  SetLiftCoeffFunc(vk::lift_coefficient);
  SetTouchdownPoints(touchdown[0], touchdown[1], touchdown[2]);
  SetDockParams(dock_pos, dock_dir, dock_rot);

  tank = CreatePropellantResource(tank_mass, tank_mass, 1.0);
  vk::create_attitude_thrusters(*this, base_thrust, isp, tank, thrusters, group_buffer);
}

void HK_Bus::DefineAnimations() {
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
  vk::save_lines(*this, scn, scenario_keys);
}

void HK_Bus::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  vk::load_lines(*this, scn, status, scenario_keys);
}

void HK_Bus::clbkAfterCreation() {
  vk::startup_refill(*this, tank, tank_mass);
}

void HK_Bus::clbkBeforeStep(double, double, double) {
  SetEmptyMass(configuration >= 1 ? bus_empty_mass : stack_empty_mass);
}

void HK_Bus::clbkPostStep(double, double simdt, double) {
  const double a = rate * simdt;
  if (configuration > 0) DelMesh(impactor_mesh, false);
  if (hga_state == 1) TrackEarth(a);
  SetAnimation(anim_hga_elevation, hga_elevation);
  SetAnimation(anim_hga_azimuth, hga_azimuth);
  vk::step(*this, panel_state, panel_pos, anim_panel, rate, simdt);
}

// One step of each antenna axis toward the Earth. Without an Earth the antenna holds.
void HK_Bus::TrackEarth(double a) {
  const std::optional<VECTOR3> earth = vk::body_in_vessel_frame(*this, "Earth");
  if (!earth) return;
  const auto [x, y, z] = *earth;

  double azimuth = std::atan2(x, y);
  if (azimuth < 0) azimuth += 2 * pi;
  hga_azimuth = vk::turn_toward(hga_azimuth, azimuth / (2 * pi), a);

  // Angle off the +z axis, clamped to the 72 degrees the dish can tilt.
  double target = std::atan2(std::sqrt(x * x + y * y), z) / elevation_range;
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
  vk::draw_status_block(*this, *hps, hdc, tank, exhaust_velocity, hud_rows);
}

int HK_Bus::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  if (!vk::key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_G:
      if (panel_state == 1) vk::toggle(panel_state);
      return 1;
    case OAPI_KEY_J:
      ReleaseImpactor();
      return 1;
    case OAPI_KEY_K:
      if (hga_state == 0) hga_state = 1;
      return 1;
    default:
      return 0;
  }
}

// The impactor leaves from where its mesh was drawn, at 0.3 m/s along -z, with full tanks.
// The bus counts it as gone whatever the host makes of the request.
void HK_Bus::ReleaseImpactor() {
  if (configuration != 0) return;
  configuration = 1;
  vk::release_craft(*this, impactor_release);
}

VESSELKIT_MODULE(HK_Bus, "Sep 23 2010")
