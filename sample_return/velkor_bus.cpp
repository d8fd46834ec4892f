// The sample-return bus: carries the return capsule, deploys its particle collector and
// spreads its solar panels, and releases the capsule on J.
#include <cstdint>
#include <iterator>

#include "frame/angles.h"
#include "frame/api/api.h"
#include "frame/carrier.h"
#include "frame/keys.h"
#include "frame/mechanism.h"
#include "frame/module_entry.h"
#include "sample_return/indices.h"

namespace vk::sample_return {
namespace {

// Empty masses (kg), with the capsule's own carried until it is released.
constexpr double kCapsuleEmptyMass = 45.7;
constexpr double kBusEmptyMass = 254.3;

// Mechanism rates, position units per second.
constexpr double kCollectorRate = 0.025;
constexpr double kPanelRate = 0.02;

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

// Saving, loading, the start-up refill, the stack's mass and the head-up display are the
// carrier's (frame/carrier.h), from the values below.
class VELKOR : public Carrier<VELKOR> {
 public:
  using Carrier::Carrier;

  void clbkClassSetup(FILEHANDLE cfg) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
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

  // The values the carrier reads.
  static const CarrierDesign kDesign;
  static const ScenarioKey<VELKOR> kScenarioKeys[];
  static const HintRow<VELKOR> kHudRows[];

 private:
  void define_animations();
  void release_capsule();
};

// The capsule's own empty mass rides on the bus until it is released; the capsule is named
// after the bus with "-SRC" (the release cuts a name too long for its 256-character buffer at
// the end).
const CarrierDesign VELKOR::kDesign{
    .airframe = {.cw_z_pos = 0.3,
                 .cw_z_neg = 0.3,
                 .cw_x = 0.6,
                 .cw_y = 0.9,
                 .wing_aspect = 0.7,
                 .wing_effectiveness = 2.5,
                 .rot_drag = {0.6, 0.6, 0.35},
                 .trim_scale = 0.05,
                 .pmi = {0.6, 0.47, 0.48},
                 .cross_sections = {3.7, 2.4, 3.2},
                 .size = 3.0,
                 .camera_offset = {0, 1, -3.5},
                 .touchdown = {{0, 1, -2}, {1, -1, -2}, {-1, -1, -2}},
                 .tank_mass = 85.0,
                 .attitude_thrust = 4.0,
                 .isp = 2500.0},
    .mesh = "VELKOR/VK_BUS",           // the bus with its panels
    .payload_mesh = "VELKOR/VK_BUS2",  // the capsule and collector, dropped on release
    .payload_mesh_offset = nullptr,
    .mesh_visibility = 3,
    .dock = {.pos = {0, 0, 0}, .dir = {0, 1, 0}, .rot = {0, 0, -1}},
    .payload = {.mesh = bus::kCapsuleMesh,
                .carrier_empty_mass = kBusEmptyMass,
                .stack_empty_mass = kBusEmptyMass + kCapsuleEmptyMass,
                .release = {.class_name = "Vessels/Velkor/Velkor-SRC",
                            .fixed_name = nullptr,
                            .name_suffix = "-SRC",
                            .offset = {0, 0, 1.038},
                            .velocity = {0, 0, 0.3},
                            .fill_propellant = false}},
    .exhaust_velocity = 2500.0,
};

const ScenarioKey<VELKOR> VELKOR::kScenarioKeys[] = {
    integer_key("CONFIGURATION", &VELKOR::configuration),
    mechanism_key("SRC", &VELKOR::collector_state, &VELKOR::collector_pos, &VELKOR::anim_collector),
    mechanism_key("SOLP", &VELKOR::panel_state, &VELKOR::panel_pos, &VELKOR::anim_panels),
};

const HintRow<VELKOR> VELKOR::kHudRows[] = {
    {168, "K = Deploy Particle Collector",
     [](const VELKOR &v) { return v.collector_state == Stowed && v.configuration == 0; }},
    {168, "K = Stow Particle Collector",
     [](const VELKOR &v) { return v.collector_state == Deployed && v.configuration == 0; }},
    {184, "G = Deploy Solar Panels", [](const VELKOR &v) { return v.panel_state == Deployed; }},
    {200, "J = Jettison SRC",
     [](const VELKOR &v) { return v.configuration == 0 && v.collector_state == Stowed; }},
};

void VELKOR::clbkClassSetup(FILEHANDLE) {
  collector_pos = 0.0;
  panel_pos = 1.0;
  collector_state = Stowed;
  panel_state = Deployed;  // folded, as the mesh holds them
  define_animations();
  configuration = 0;
  set_up_carrier();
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

void VELKOR::clbkPostStep(double, double simdt, double) {
  remove_payload_mesh();
  step(*this, collector_state, collector_pos, anim_collector, kCollectorRate, simdt);
  step(*this, panel_state, panel_pos, anim_panels, kPanelRate, simdt);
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
  if (collector_state == Stowed) release_payload();
}

}  // namespace vk::sample_return

VESSELKIT_MODULE(vk::sample_return::VELKOR, "Sep 24 2010")
