// The sample-return bus: carries the return capsule, deploys its particle collector and
// spreads its solar panels, and releases the capsule on J.
#include <cstdint>
#include <iterator>

#include "frame/angles.h"
#include "frame/api/api.h"
#include "frame/attitude_thrusters.h"
#include "frame/keys.h"
#include "frame/lift_table.h"
#include "frame/mechanism.h"
#include "frame/module_entry.h"
#include "frame/payload.h"
#include "frame/refill.h"
#include "frame/release.h"
#include "frame/scenario_lines.h"
#include "frame/status_block.h"
#include "sample_return/indices.h"

namespace vk::sample_return {
namespace {

// Aerodynamics, inertia and geometry.
constexpr double kCW[4] = {0.3, 0.3, 0.6, 0.9};  // positive z, negative z, x, y
constexpr double kWingAspect = 0.7;
constexpr double kWingEffectiveness = 2.5;
constexpr VECTOR3 kRotDrag = {0.6, 0.6, 0.35};
constexpr double kTrimScale = 0.05;
constexpr VECTOR3 kPMI = {0.6, 0.47, 0.48};
constexpr VECTOR3 kCrossSections = {3.7, 2.4, 3.2};
constexpr double kSize = 3.0;
constexpr VECTOR3 kCameraOffset = {0, 1, -3.5};
constexpr VECTOR3 kTouchdown[3] = {{0, 1, -2}, {1, -1, -2}, {-1, -1, -2}};
constexpr VECTOR3 kDockPos = {0, 0, 0}, kDockDir = {0, 1, 0}, kDockRot = {0, 0, -1};

// The bus with its panels; the capsule and collector, dropped on release.
constexpr const char *kBusMeshFile = "VELKOR/VK_BUS";
constexpr const char *kCapsuleMeshFile = "VELKOR/VK_BUS2";
constexpr WORD kVisibleAlways = 3;

// Propellant and attitude thrusters.
constexpr double kTankMass = 85.0;           // kg, also the start-up refill
constexpr double kAttitudeThrust = 4.0;      // N
constexpr double kIsp = 2500.0;              // m/s
constexpr double kExhaustVelocity = 2500.0;  // m/s, for the remaining velocity change

// Empty masses (kg): the capsule's own rides on the bus until it is released.
constexpr double kCapsuleEmptyMass = 45.7;
constexpr double kBusEmptyMass = 254.3;
constexpr double kStackEmptyMass = kCapsuleEmptyMass + kBusEmptyMass;

// Mechanism rates, position units per second.
constexpr double kCollectorRate = 0.025;
constexpr double kPanelRate = 0.02;

// The capsule, named after the bus with "-SRC" (the release cuts a name too long for its
// 256-character buffer at the end).
constexpr CarriedPayload kCapsule = {
    .mesh = bus::kCapsuleMesh,
    .carrier_empty_mass = kBusEmptyMass,
    .stack_empty_mass = kStackEmptyMass,
    .release = {.class_name = "Vessels/Velkor/Velkor-SRC",
                .fixed_name = nullptr,
                .name_suffix = "-SRC",
                .offset = {0, 0, 1.038},
                .velocity = {0, 0, 0.3},
                .fill_propellant = false},
};

// Turns of the animations' rotations, in single precision as the records keep them.
constexpr float kHalfTurn = static_cast<float>(kPi);
constexpr float kQuarterTurn = static_cast<float>(kPi / 2);

// Mesh groups moved by the collector (mesh 1).
const UINT kCollectorLid[] = {2};
const UINT kCollectorArm[] = {4, 6, 7};
const UINT kCollectorGrid[] = {7};

// Mesh groups moved by the solar panels (mesh 0): each side as a whole, its two leaves,
// and the latches.
const UINT kRightPanel[] = {3, 11, 16, 17, 20, 21, 23, 18, 19, 24, 78, 81, 22, 15, 77};
const UINT kLeftPanel[] = {4, 8, 9, 10, 12, 14, 76, 0, 1, 6, 13, 82, 2, 5, 7};
const UINT kRightAftLeaf[] = {18, 19, 24, 78, 81};
const UINT kLeftAftLeaf[] = {0, 1, 6, 13, 82};
const UINT kRightForeLeaf[] = {22, 15, 77};
const UINT kLeftForeLeaf[] = {2, 5, 7};
const UINT kPanelLatches[] = {55, 56, 57};

}  // namespace

class VELKOR : public VESSEL2 {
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

  MechanismState collector_state;
  MechanismState panel_state;
  THRUSTER_HANDLE thrusters[34];
  THRUSTER_HANDLE group_buffer[4];
  PROPELLANT_HANDLE tank;
  UINT anim_collector;
  UINT anim_panels;
  double collector_pos;
  double panel_pos;
  std::int32_t configuration;  // 0: capsule aboard, 1: released

 private:
  void define_animations();
  void release_capsule();
};

namespace {

constexpr ScenarioKey<VELKOR> kScenarioKeys[] = {
    integer_key("CONFIGURATION", &VELKOR::configuration),
    mechanism_key("SRC", &VELKOR::collector_state, &VELKOR::collector_pos, &VELKOR::anim_collector),
    mechanism_key("SOLP", &VELKOR::panel_state, &VELKOR::panel_pos, &VELKOR::anim_panels),
};

constexpr HintRow<VELKOR> kHintRows[] = {
    {168, "K = Deploy Particle Collector",
     [](const VELKOR &v) { return v.collector_state == Stowed && v.configuration == 0; }},
    {168, "K = Stow Particle Collector",
     [](const VELKOR &v) { return v.collector_state == Deployed && v.configuration == 0; }},
    {184, "G = Deploy Solar Panels", [](const VELKOR &v) { return v.panel_state == Deployed; }},
    {200, "J = Jettison SRC",
     [](const VELKOR &v) { return v.configuration == 0 && v.collector_state == Stowed; }},
};

}  // namespace

void VELKOR::clbkClassSetup(FILEHANDLE) {
  collector_pos = 0.0;
  panel_pos = 1.0;
  collector_state = Stowed;
  panel_state = Deployed;  // folded, as the mesh holds them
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

  SetMeshVisibilityMode(AddMesh(kBusMeshFile), kVisibleAlways);
  SetMeshVisibilityMode(AddMesh(kCapsuleMeshFile), kVisibleAlways);
  SetCameraOffset(kCameraOffset);
  SetLiftCoeffFunc(lift_coefficient);
  SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
  SetDockParams(kDockPos, kDockDir, kDockRot);

  tank = CreatePropellantResource(kTankMass, kTankMass, 1.0);
  create_attitude_thrusters(*this, kAttitudeThrust, kIsp, tank, thrusters, group_buffer);
}

void VELKOR::define_animations() {
  // Module-wide: built by the first bus, shared by every later one.
  static MGROUP_ROTATE collector_lid(bus::kCapsuleMesh, kCollectorLid, std::size(kCollectorLid),
                                     {0, -0.308, 1.008}, {1, 0, 0}, 1.0461503f);
  static MGROUP_ROTATE collector_arm(bus::kCapsuleMesh, kCollectorArm, std::size(kCollectorArm),
                                     {0, 0.245, 1.032}, {-1, 0, 0}, kHalfTurn);
  static MGROUP_ROTATE collector_grid(bus::kCapsuleMesh, kCollectorGrid, std::size(kCollectorGrid),
                                      {0, 0.719, 1.047}, {-1, 0, 0}, kHalfTurn);
  static MGROUP_ROTATE right_panel(bus::kBusMesh, kRightPanel, std::size(kRightPanel),
                                   {0.544, 0.295, 0}, {0, 0, -1}, kQuarterTurn);
  static MGROUP_ROTATE left_panel(bus::kBusMesh, kLeftPanel, std::size(kLeftPanel),
                                  {-0.544, 0.295, 0}, {0, 0, 1}, kQuarterTurn);
  static MGROUP_ROTATE right_aft_leaf(bus::kBusMesh, kRightAftLeaf, std::size(kRightAftLeaf),
                                      {0.572, 0, -0.655}, {0, -1, 0}, kHalfTurn);
  static MGROUP_ROTATE left_aft_leaf(bus::kBusMesh, kLeftAftLeaf, std::size(kLeftAftLeaf),
                                     {-0.572, 0, -0.655}, {0, 1, 0}, kHalfTurn);
  static MGROUP_ROTATE right_fore_leaf(bus::kBusMesh, kRightForeLeaf, std::size(kRightForeLeaf),
                                       {0.563, 0, 0.817}, {0, 1, 0}, kHalfTurn);
  static MGROUP_ROTATE left_fore_leaf(bus::kBusMesh, kLeftForeLeaf, std::size(kLeftForeLeaf),
                                      {-0.563, 0, 0.817}, {0, -1, 0}, kHalfTurn);
  static MGROUP_TRANSLATE panel_latches(bus::kBusMesh, kPanelLatches, std::size(kPanelLatches),
                                        {0.15, 0, 0});

  anim_collector = CreateAnimation(0.0);
  AddAnimationComponent(anim_collector, 0.0, 0.4, &collector_lid);
  AddAnimationComponent(anim_collector, 0.4, 0.7, &collector_arm);
  AddAnimationComponent(anim_collector, 0.7, 1.0, &collector_grid);

  anim_panels = CreateAnimation(1.0);
  AddAnimationComponent(anim_panels, 0.0, 0.5, &right_panel);
  AddAnimationComponent(anim_panels, 0.0, 0.5, &left_panel);
  AddAnimationComponent(anim_panels, 0.75, 1.0, &right_aft_leaf);
  AddAnimationComponent(anim_panels, 0.75, 1.0, &left_aft_leaf);
  AddAnimationComponent(anim_panels, 0.5, 0.75, &right_fore_leaf);
  AddAnimationComponent(anim_panels, 0.5, 0.75, &left_fore_leaf);
  AddAnimationComponent(anim_panels, 0.0, 0.2, &panel_latches);
}

void VELKOR::clbkSaveState(FILEHANDLE scn) {
  save_lines(*this, scn, kScenarioKeys);
}

void VELKOR::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  load_lines(*this, scn, status, kScenarioKeys);
}

void VELKOR::clbkAfterCreation() {
  startup_refill(*this, tank, kTankMass);
}

void VELKOR::clbkBeforeStep(double, double, double) {
  set_stack_mass(*this, kCapsule, configuration);
}

void VELKOR::clbkPostStep(double, double simdt, double) {
  remove_payload_mesh(*this, kCapsule, configuration);
  step(*this, collector_state, collector_pos, anim_collector, kCollectorRate, simdt);
  step(*this, panel_state, panel_pos, anim_panels, kPanelRate, simdt);
}

void VELKOR::clbkDrawHUD(int, const HUDPAINTSPEC *hps, HDC hdc) {
  draw_status_block(*this, *hps, hdc, tank, kExhaustVelocity, kHintRows);
}

int VELKOR::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  if (!key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_G:
      if (panel_state == Deployed) toggle(panel_state);  // one way: folded to spread
      return 1;
    case OAPI_KEY_J:
      release_capsule();
      return 1;
    case OAPI_KEY_K:
      if (configuration == 0) toggle(collector_state);
      return 1;
    default:
      return 0;
  }
}

// Only with the collector stowed.
void VELKOR::release_capsule() {
  if (collector_state == Stowed) release_payload(*this, kCapsule, configuration);
}

}  // namespace vk::sample_return

VESSELKIT_MODULE(vk::sample_return::VELKOR, "Sep 24 2010")
