// The probes' set-up, appendage animations and run time, shared by both modules; each module
// hands in its ProbeDesign.
#include "probes/probe.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "frame/airframe.h"
#include "frame/angles.h"
#include "frame/keys.h"
#include "frame/pointing.h"
#include "frame/refill.h"
#include "frame/release.h"
#include "frame/scenario_lines.h"
#include "frame/status_block.h"
#include "probes/indices.h"

namespace vk::probes {
namespace {

// ---- Airframe, shared by both probes.
constexpr Airframe kAirframe{
    .cw_z_pos = 1.0,
    .cw_z_neg = 1.0,
    .cw_x = 1.0,
    .cw_y = 1.0,
    .wing_aspect = 0.7,
    .wing_effectiveness = 2.5,
    .rot_drag = {0.6, 0.6, 0.6},
    .trim_scale = 0.05,
    .pmi = {0.32, 0.51, 0.54},
    .cross_sections = {2.5, 3.35, 3.12},
    .size = 3.5,
    .camera_offset = {0, 1.5, -5},
    .touchdown = {{0, 1, -0.5}, {1, -1, -0.5}, {-1, -1, -0.5}},
    .tank_mass = 62,
    .attitude_thrust = 18,
    .isp = 2500,
};

// ---- Run time.
constexpr double kSlpRate = 0.1;   // per second: full travel in 10 s
constexpr double kAntRate = 0.05;  // per second: full travel in 20 s
constexpr double kHgaRate = 0.1;   // turns per second
constexpr double kExhaustVelocity = 2500;
constexpr const char *kProbeAMeshFile = "tavrin/tavrin_a";  // probe B carries it as mesh 1
constexpr WORD kVisibleOutsideAndCockpit = 3;

constexpr ScenarioKey<Probe> kStackKeys[] = {
    integer_key("PLD", &Probe::payload_released),
    mechanism_key("SLP", &Probe::slp_state, &Probe::slp_pos, &Probe::anim_slp, &Probe::hga_pos,
                  &Probe::anim_hga),
    mechanism_key("ANT", &Probe::ant_state, &Probe::ant_pos, &Probe::anim_ant)};
constexpr ScenarioKey<Probe> kProbeKeys[] = {kStackKeys[1], kStackKeys[2]};

constexpr HintRow<Probe> kStackRows[] = {
    {168, "K = Deploy HGA/Solar Panels", [](const Probe &p) { return p.slp_state == Stowed; }},
    {184, "G = Deploy Antennae/Lens Covers", [](const Probe &p) { return p.ant_state == Stowed; }},
    {200, "J = Jettison Tavrin-A", [](const Probe &p) { return p.payload_released == 0; }}};
constexpr HintRow<Probe> kProbeRows[] = {kStackRows[0], kStackRows[1]};

// ---- Appendage animations, as probe B's mesh places them. Probe A's are the mirror image.
struct Component {
  double state0 = 0, state1 = 1;  // range within the animation's state
  const UINT *groups = nullptr;   // module-wide list of groups of mesh 0
  UINT ngroups = 0;
  bool rotation = false;  // else a translation
  VECTOR3 ref{0, 0, 0}, axis{0, 0, 0};
  double degrees = 0;
  VECTOR3 shift{0, 0, 0};
  int parent = 0;  // number of the component it rides on, 0 for none
};

constexpr int kComponentCount = 58;
using Components = std::array<Component, kComponentCount + 1>;  // numbered from 1

template <std::size_t N>
constexpr Component rotate(double s0, double s1, const UINT (&groups)[N], VECTOR3 ref, VECTOR3 axis,
                           double degrees, int parent = 0) {
  return {.state0 = s0,
          .state1 = s1,
          .groups = groups,
          .ngroups = N,
          .rotation = true,
          .ref = ref,
          .axis = axis,
          .degrees = degrees,
          .parent = parent};
}

constexpr Component translate(double s0, double s1, const UINT *groups, UINT ngroups, VECTOR3 shift,
                              int parent = 0) {
  return {.state0 = s0,
          .state1 = s1,
          .groups = groups,
          .ngroups = ngroups,
          .rotation = false,
          .shift = shift,
          .parent = parent};
}

template <std::size_t N>
constexpr Component translate(double s0, double s1, const UINT (&groups)[N], VECTOR3 shift,
                              int parent = 0) {
  return translate(s0, s1, groups, N, shift, parent);
}

constexpr UINT kWingPlusYInner[] = {1, 81, 84};
constexpr UINT kWingPlusYOuter[] = {82, 83};
constexpr UINT kWingMinusYInner[] = {0, 76, 79};
constexpr UINT kWingMinusYOuter[] = {77, 78};
constexpr UINT kHgaBoom[] = {48};
constexpr UINT kHgaDish[] = {43, 44, 45, 46, 47, 49};
constexpr UINT kBoomStage1[] = {73};
constexpr UINT kBoomStage2[] = {72};
constexpr UINT kBoomStage3[] = {69};
constexpr UINT kBoomStage4[] = {70, 71};
constexpr UINT kLensCover1[] = {11, 27};
constexpr UINT kLensCover2[] = {13, 26};
constexpr UINT kLensCover3[] = {15, 25};

// A telescoping antenna: 15 sections, each moving one group by the chain's shift and
// carrying the sections after it.
struct Chain {
  UINT groups[15];
  VECTOR3 shift;
};
constexpr int kChainSections = 15;
constexpr Chain kAntennas[] = {
    {{62, 86, 87, 63, 88, 89, 64, 90, 91, 65, 92, 93, 66, 94, 95}, {0.10334, -0.18048, -0.11976}},
    {{52, 96, 97, 53, 98, 99, 54, 100, 101, 55, 102, 103, 56, 104, 105}, {0.10428, 0.18, -0.11976}},
    {{57, 106, 107, 58, 108, 109, 59, 110, 111, 60, 112, 113, 61, 114, 115},
     {-0.20775, 0.0008, -0.11976}},
};

// Components 1 to 5 belong to anim_slp, 6 to anim_hga, 7 to 58 to anim_ant.
constexpr int kFirstSlp = 1, kFirstHga = 6, kFirstAnt = 7;

constexpr Components probe_b_components() {
  Components c{};
  // anim_slp: the +y wing, the -y wing, the high-gain antenna boom.
  c[1] = rotate(0, 0.05, kWingPlusYInner, {0, 0.748, 0.575}, {1, 0, 0}, 90);
  c[2] = rotate(0.1, 0.15, kWingPlusYOuter, {0, 0.751, -0.569}, {1, 0, 0}, 180, 1);
  c[3] = rotate(0.025, 0.075, kWingMinusYInner, {0, -0.655, 0.575}, {-1, 0, 0}, 90);
  c[4] = rotate(0.125, 0.175, kWingMinusYOuter, {0, -0.657, -0.569}, {-1, 0, 0}, 180, 3);
  c[5] = rotate(0.3, 1, kHgaBoom, {0, -0.658, -0.6}, {1, 0, 0}, 90);
  // anim_hga: the dish, riding on the boom.
  c[6] = rotate(0, 1, kHgaDish, {-0.252, -0.665, 0}, {0, 0, 1}, 360, 5);
  // anim_ant: the four boom stages, the lens covers, the three kAntennas.
  c[7] = translate(0.1, 0.2, kBoomStage1, {0, 0, -1});
  c[8] = translate(0.2, 0.3, kBoomStage2, {0, 0, -1}, 7);
  c[9] = translate(0.3, 0.4, kBoomStage3, {0, 0, -1}, 8);
  c[10] = translate(0.4, 0.5, kBoomStage4, {0, 0, -1}, 9);
  c[11] = rotate(0.99, 1, kLensCover1, {0, 0.063, 0.808}, {1, 0, 0}, 240);
  c[12] = rotate(0.99, 1, kLensCover2, {0, 0.068, 0.809}, {1, 0, 0}, 240);
  c[13] = rotate(0.99, 1, kLensCover3, {0, 0.231, 0.726}, {-1, 0, 0}, 240);
  int n = 14;
  for (const Chain &chain : kAntennas) {
    for (int k = 0; k < kChainSections; ++k, ++n) {
      c[n] = translate(0.60 + 0.02 * k, 0.62 + 0.02 * k, &chain.groups[k], 1, chain.shift,
                       k == 0 ? 0 : n - 1);
    }
  }
  return c;
}

constexpr VECTOR3 mirror(VECTOR3 p) {
  return {-p.x, -p.y, p.z};
}

constexpr Components mirrored(Components c) {
  for (Component &k : c) {
    k.ref = mirror(k.ref);
    k.axis = {-k.axis.x, -k.axis.y, -k.axis.z};
    k.shift = mirror(k.shift);
  }
  return c;
}

constexpr Components kProbeBComponents = probe_b_components();
constexpr Components kProbeAComponents = mirrored(kProbeBComponents);

// Where each component that others ride on keeps its handle in parent_components (-1: none).
struct ParentSlots {
  int slot[kComponentCount + 1];
  int count;
};

constexpr ParentSlots parent_slots(const Components &c) {
  ParentSlots s{};
  for (int n = 1; n <= kComponentCount; ++n) {
    s.slot[n] = -1;
    for (int later = n + 1; later <= kComponentCount; ++later)
      if (c[later].parent == n) s.slot[n] = s.count;
    if (s.slot[n] >= 0) ++s.count;
  }
  return s;
}

constexpr ParentSlots kSlots = parent_slots(kProbeBComponents);
static_assert(kSlots.count == std::extent_v<decltype(Probe::parent_components)>);

// The host keeps the records it is handed: they are built once per module and never change.
using Record = std::variant<MGROUP_ROTATE, MGROUP_TRANSLATE>;

Record make_record(const Component &c) {
  if (c.rotation)
    return Record(std::in_place_type<MGROUP_ROTATE>, kProbeMesh, c.groups, c.ngroups, c.ref, c.axis,
                  static_cast<float>(c.degrees * kRadPerDeg));
  return Record(std::in_place_type<MGROUP_TRANSLATE>, kProbeMesh, c.groups, c.ngroups, c.shift);
}

template <std::size_t... I>
std::array<Record, kComponentCount> make_records(const Components &c, std::index_sequence<I...>) {
  return {make_record(c[I + 1])...};
}

const Components &components(const ProbeDesign &design) {
  return design.mirrored ? kProbeAComponents : kProbeBComponents;
}

// Built by the first probe of the module, whose design is the module's.
MGROUP_TRANSFORM *record(const ProbeDesign &design, int n) {
  static std::array<Record, kComponentCount> records =
      make_records(components(design), std::make_index_sequence<kComponentCount>{});
  return std::visit([](auto &r) -> MGROUP_TRANSFORM * { return &r; }, records[n - 1]);
}

}  // namespace

void Probe::define_animations(const ProbeDesign &design) {
  const Components &c = components(design);
  const auto add = [&](UINT anim, int first, int last) {
    for (int n = first; n <= last; ++n) {
      ANIMATIONCOMPONENT_HANDLE parent =
          c[n].parent ? parent_components[kSlots.slot[c[n].parent]] : nullptr;
      ANIMATIONCOMPONENT_HANDLE handle =
          AddAnimationComponent(anim, c[n].state0, c[n].state1, record(design, n), parent);
      if (kSlots.slot[n] >= 0) parent_components[kSlots.slot[n]] = handle;
    }
  };
  anim_slp = CreateAnimation(0.0);
  add(anim_slp, kFirstSlp, kFirstHga - 1);
  anim_hga = CreateAnimation(0.0);
  add(anim_hga, kFirstHga, kFirstAnt - 1);
  anim_ant = CreateAnimation(0.0);
  add(anim_ant, kFirstAnt, kComponentCount);
}

void Probe::class_setup(const ProbeDesign &design) {
  hga_pos = slp_pos = ant_pos = 0.0;
  slp_state = ant_state = Stowed;
  define_animations(design);
  payload_released = 0;

  set_drag_and_inertia(*this, kAirframe);
  if (design.empty_mass > 0) SetEmptyMass(design.empty_mass);
  SetMeshVisibilityMode(AddMesh(design.mesh), kVisibleOutsideAndCockpit);
  if (design.payload)
    SetMeshVisibilityMode(AddMesh(kProbeAMeshFile, &design.payload->release.offset),
                          kVisibleOutsideAndCockpit);
  set_camera_lift_touchdown(*this, kAirframe);
  create_tank_and_thrusters(*this, kAirframe, tank, thrusters, group_buffer);
}

void Probe::save_state(const ProbeDesign &design, FILEHANDLE scn) {
  if (design.payload)
    save_lines(*this, scn, kStackKeys);
  else
    save_lines(*this, scn, kProbeKeys);
}

void Probe::load_state(const ProbeDesign &design, FILEHANDLE scn, void *status) {
  if (design.payload)
    load_lines(*this, scn, status, kStackKeys);
  else
    load_lines(*this, scn, status, kProbeKeys);
}

void Probe::clbkAfterCreation() {
  startup_refill(*this, tank, kAirframe.tank_mass);
}

void Probe::before_step(const ProbeDesign &design) {
  if (design.payload) set_stack_mass(*this, *design.payload, payload_released);
}

void Probe::post_step(const ProbeDesign &design, double simdt) {
  if (design.payload) remove_payload_mesh(*this, *design.payload, payload_released);
  step(*this, slp_state, slp_pos, anim_slp, kSlpRate, simdt);
  if (slp_state == Deployed) point_hga(simdt);
  step(*this, ant_state, ant_pos, anim_ant, kAntRate, simdt);
}

// Turns the dish toward the Earth, the shorter way round; a world without an Earth holds it.
void Probe::point_hga(double dt) {
  const std::optional<VECTOR3> earth = body_in_vessel_frame(*this, "Earth");
  if (!earth) return;
  double a = std::atan2(earth->x, -earth->z);
  if (a < 0) a += kTwoPi;
  hga_pos = turn_toward(hga_pos, a / kTwoPi, kHgaRate * dt);
  SetAnimation(anim_hga, hga_pos);
}

void Probe::draw_hud(const ProbeDesign &design, const HUDPAINTSPEC &hps, HDC hdc) {
  if (design.payload)
    draw_status_block(*this, hps, hdc, tank, kExhaustVelocity, kStackRows);
  else
    draw_status_block(*this, hps, hdc, tank, kExhaustVelocity, kProbeRows);
}

// Keys only start deployments; a key for a mechanism already under way is taken and ignored.
int Probe::consume_key(const ProbeDesign &design, DWORD key, bool down, char *kstate) {
  if (!key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_G:
      if (ant_state == Stowed) toggle(ant_state);
      return 1;
    case OAPI_KEY_J:
      if (!design.payload) return 0;
      release_payload(*this, *design.payload, payload_released);
      return 1;
    case OAPI_KEY_K:
      if (slp_state == Stowed) toggle(slp_state);
      return 1;
    default:
      return 0;
  }
}

}  // namespace vk::probes
