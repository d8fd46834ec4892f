// The probes' set-up, appendage animations and run time, shared by both modules; each module
// supplies its ProbeModel.
#include "probes/probe.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "frame/attitude_thrusters.h"
#include "frame/keys.h"
#include "frame/lift_table.h"
#include "frame/pointing.h"
#include "frame/refill.h"
#include "frame/release.h"
#include "frame/scenario_lines.h"
#include "frame/status_block.h"

namespace tavrin {
namespace {

// ---- Airframe, shared by both probes.
struct Airframe {
  double cw_z_pos, cw_z_neg, cw_x, cw_y;
  double wing_aspect;
  double wing_effectiveness;
  VECTOR3 rot_drag;
  double trim_scale;
  VECTOR3 pmi;
  VECTOR3 cross_sections;
  double size;
  VECTOR3 camera_offset;
  VECTOR3 touchdown[3];
  double tank_mass;        // maximum and initial
  double attitude_thrust;  // base thrust of the attitude set
  double isp;
};

constexpr Airframe airframe{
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
constexpr double slp_rate = 0.1;   // per second: full travel in 10 s
constexpr double ant_rate = 0.05;  // per second: full travel in 20 s
constexpr double hga_rate = 0.1;   // turns per second
constexpr double probe_b_empty_mass = 599;
constexpr double probe_a_stack_mass = 624;  // probe A's empty mass and its full tank
constexpr double exhaust_velocity = 2500;
constexpr VECTOR3 probe_a_offset{0, 0, 1.57};
constexpr UINT probe_a_mesh = 1;
constexpr WORD visible_outside_and_cockpit = 3;
constexpr double two_pi = 6.283185307179586;
constexpr double rad_per_degree = 0.017453292519943295;

constexpr vk::ReleaseSpec probe_a_release{
    .class_name = "Vessels/Tavrin/tavrin_a",
    .fixed_name = "Tavrin-A",
    .name_suffix = nullptr,
    .offset = probe_a_offset,
    .velocity = {0, 0, 0.3},
    .fill_propellant = false,
};

constexpr vk::ScenarioKey<Probe> stack_keys[] = {
    vk::integer_key("PLD", &Probe::payload_released),
    vk::mechanism_key("SLP", &Probe::slp_state, &Probe::slp_pos, &Probe::anim_slp, &Probe::hga_pos,
                      &Probe::anim_hga),
    vk::mechanism_key("ANT", &Probe::ant_state, &Probe::ant_pos, &Probe::anim_ant)};
constexpr vk::ScenarioKey<Probe> probe_keys[] = {stack_keys[1], stack_keys[2]};

constexpr vk::HintRow<Probe> stack_rows[] = {
    {168, "K = Deploy HGA/Solar Panels", [](const Probe &p) { return p.slp_state == Stowed; }},
    {184, "G = Deploy Antennae/Lens Covers", [](const Probe &p) { return p.ant_state == Stowed; }},
    {200, "J = Jettison Tavrin-A", [](const Probe &p) { return p.payload_released == 0; }}};
constexpr vk::HintRow<Probe> probe_rows[] = {stack_rows[0], stack_rows[1]};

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

constexpr int component_count = 58;
using Components = std::array<Component, component_count + 1>;  // numbered from 1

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

constexpr UINT wing_plus_y_inner[] = {1, 81, 84};
constexpr UINT wing_plus_y_outer[] = {82, 83};
constexpr UINT wing_minus_y_inner[] = {0, 76, 79};
constexpr UINT wing_minus_y_outer[] = {77, 78};
constexpr UINT hga_boom[] = {48};
constexpr UINT hga_dish[] = {43, 44, 45, 46, 47, 49};
constexpr UINT boom_stage_1[] = {73};
constexpr UINT boom_stage_2[] = {72};
constexpr UINT boom_stage_3[] = {69};
constexpr UINT boom_stage_4[] = {70, 71};
constexpr UINT lens_cover_1[] = {11, 27};
constexpr UINT lens_cover_2[] = {13, 26};
constexpr UINT lens_cover_3[] = {15, 25};

// A telescoping antenna: 15 sections, each moving one group by the chain's shift and
// carrying the sections after it.
struct Chain {
  UINT groups[15];
  VECTOR3 shift;
};
constexpr int chain_sections = 15;
constexpr Chain antennas[] = {
    {{62, 86, 87, 63, 88, 89, 64, 90, 91, 65, 92, 93, 66, 94, 95}, {0.10334, -0.18048, -0.11976}},
    {{52, 96, 97, 53, 98, 99, 54, 100, 101, 55, 102, 103, 56, 104, 105}, {0.10428, 0.18, -0.11976}},
    {{57, 106, 107, 58, 108, 109, 59, 110, 111, 60, 112, 113, 61, 114, 115},
     {-0.20775, 0.0008, -0.11976}},
};

// Components 1 to 5 belong to anim_slp, 6 to anim_hga, 7 to 58 to anim_ant.
constexpr int first_slp = 1, first_hga = 6, first_ant = 7;

constexpr Components probe_b_components() {
  Components c{};
  // anim_slp: the +y wing, the -y wing, the high-gain antenna boom.
  c[1] = rotate(0, 0.05, wing_plus_y_inner, {0, 0.748, 0.575}, {1, 0, 0}, 90);
  c[2] = rotate(0.1, 0.15, wing_plus_y_outer, {0, 0.751, -0.569}, {1, 0, 0}, 180, 1);
  c[3] = rotate(0.025, 0.075, wing_minus_y_inner, {0, -0.655, 0.575}, {-1, 0, 0}, 90);
  c[4] = rotate(0.125, 0.175, wing_minus_y_outer, {0, -0.657, -0.569}, {-1, 0, 0}, 180, 3);
  c[5] = rotate(0.3, 1, hga_boom, {0, -0.658, -0.6}, {1, 0, 0}, 90);
  // anim_hga: the dish, riding on the boom.
  c[6] = rotate(0, 1, hga_dish, {-0.252, -0.665, 0}, {0, 0, 1}, 360, 5);
  // anim_ant: the four boom stages, the lens covers, the three antennas.
  c[7] = translate(0.1, 0.2, boom_stage_1, {0, 0, -1});
  c[8] = translate(0.2, 0.3, boom_stage_2, {0, 0, -1}, 7);
  c[9] = translate(0.3, 0.4, boom_stage_3, {0, 0, -1}, 8);
  c[10] = translate(0.4, 0.5, boom_stage_4, {0, 0, -1}, 9);
  c[11] = rotate(0.99, 1, lens_cover_1, {0, 0.063, 0.808}, {1, 0, 0}, 240);
  c[12] = rotate(0.99, 1, lens_cover_2, {0, 0.068, 0.809}, {1, 0, 0}, 240);
  c[13] = rotate(0.99, 1, lens_cover_3, {0, 0.231, 0.726}, {-1, 0, 0}, 240);
  int n = 14;
  for (const Chain &chain : antennas) {
    for (int k = 0; k < chain_sections; ++k, ++n) {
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

constexpr Components probe_b = probe_b_components();
constexpr Components probe_a = mirrored(probe_b);

// Where each component that others ride on keeps its handle in parent_components (-1: none).
struct ParentSlots {
  int slot[component_count + 1];
  int count;
};

constexpr ParentSlots parent_slots(const Components &c) {
  ParentSlots s{};
  for (int n = 1; n <= component_count; ++n) {
    s.slot[n] = -1;
    for (int later = n + 1; later <= component_count; ++later)
      if (c[later].parent == n) s.slot[n] = s.count;
    if (s.slot[n] >= 0) ++s.count;
  }
  return s;
}

constexpr ParentSlots slots = parent_slots(probe_b);
static_assert(slots.count == std::extent_v<decltype(Probe::parent_components)>);

// The host keeps the records it is handed: they are built once per module and never change.
using Record = std::variant<MGROUP_ROTATE, MGROUP_TRANSLATE>;

Record make_record(const Component &c) {
  if (c.rotation)
    return Record(std::in_place_type<MGROUP_ROTATE>, 0, c.groups, c.ngroups, c.ref, c.axis,
                  static_cast<float>(c.degrees * rad_per_degree));
  return Record(std::in_place_type<MGROUP_TRANSLATE>, 0, c.groups, c.ngroups, c.shift);
}

template <std::size_t... I>
std::array<Record, component_count> make_records(const Components &c, std::index_sequence<I...>) {
  return {make_record(c[I + 1])...};
}

MGROUP_TRANSFORM *record(int n) {
  static std::array<Record, component_count> records =
      make_records(model.mirrored ? probe_a : probe_b, std::make_index_sequence<component_count>{});
  return std::visit([](auto &r) -> MGROUP_TRANSFORM * { return &r; }, records[n - 1]);
}

}  // namespace

void Probe::define_animations() {
  const Components &c = model.mirrored ? probe_a : probe_b;
  const auto add = [&](UINT anim, int first, int last) {
    for (int n = first; n <= last; ++n) {
      ANIMATIONCOMPONENT_HANDLE parent =
          c[n].parent ? parent_components[slots.slot[c[n].parent]] : nullptr;
      ANIMATIONCOMPONENT_HANDLE handle =
          AddAnimationComponent(anim, c[n].state0, c[n].state1, record(n), parent);
      if (slots.slot[n] >= 0) parent_components[slots.slot[n]] = handle;
    }
  };
  anim_slp = CreateAnimation(0.0);
  add(anim_slp, first_slp, first_hga - 1);
  anim_hga = CreateAnimation(0.0);
  add(anim_hga, first_hga, first_ant - 1);
  anim_ant = CreateAnimation(0.0);
  add(anim_ant, first_ant, component_count);
}

void Probe::clbkClassSetup(FILEHANDLE) {
  hga_pos = slp_pos = ant_pos = 0.0;
  slp_state = ant_state = Stowed;
  define_animations();
  payload_released = 0;

  const Airframe &a = airframe;
  SetCW(a.cw_z_pos, a.cw_z_neg, a.cw_x, a.cw_y);
  SetWingAspect(a.wing_aspect);
  SetWingEffectiveness(a.wing_effectiveness);
  SetRotDrag(a.rot_drag);
  SetTrimScale(a.trim_scale);
  SetPMI(a.pmi);
  SetCrossSections(a.cross_sections);
  SetSize(a.size);

  if (model.empty_mass > 0) SetEmptyMass(model.empty_mass);
  SetMeshVisibilityMode(AddMesh(model.mesh), visible_outside_and_cockpit);
  if (model.carries_probe_a)
    SetMeshVisibilityMode(AddMesh("tavrin/tavrin_a", &probe_a_offset), visible_outside_and_cockpit);

  SetCameraOffset(a.camera_offset);
  SetLiftCoeffFunc(vk::lift_coefficient);
  SetTouchdownPoints(a.touchdown[0], a.touchdown[1], a.touchdown[2]);
  tank = CreatePropellantResource(a.tank_mass, a.tank_mass, 1.0);
  vk::create_attitude_thrusters(*this, a.attitude_thrust, a.isp, tank, thrusters, group_buffer);
}

void Probe::clbkSaveState(FILEHANDLE scn) {
  if (model.carries_probe_a)
    vk::save_lines(*this, scn, stack_keys);
  else
    vk::save_lines(*this, scn, probe_keys);
}

void Probe::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  if (model.carries_probe_a)
    vk::load_lines(*this, scn, status, stack_keys);
  else
    vk::load_lines(*this, scn, status, probe_keys);
}

void Probe::clbkAfterCreation() {
  vk::startup_refill(*this, tank, airframe.tank_mass);
}

void Probe::clbkBeforeStep(double, double, double) {
  if (!model.carries_probe_a) return;
  SetEmptyMass(payload_released >= 1 ? probe_b_empty_mass
                                     : probe_b_empty_mass + probe_a_stack_mass);
}

void Probe::clbkPostStep(double, double simdt, double) {
  if (model.carries_probe_a && payload_released > 0) DelMesh(probe_a_mesh);
  vk::step(*this, slp_state, slp_pos, anim_slp, slp_rate, simdt);
  if (slp_state == Deployed) point_hga(simdt);
  vk::step(*this, ant_state, ant_pos, anim_ant, ant_rate, simdt);
}

// Turns the dish toward the Earth, the shorter way round; a world without an Earth holds it.
void Probe::point_hga(double dt) {
  const std::optional<VECTOR3> earth = vk::body_in_vessel_frame(*this, "Earth");
  if (!earth) return;
  double a = std::atan2(earth->x, -earth->z);
  if (a < 0) a += two_pi;
  hga_pos = vk::turn_toward(hga_pos, a / two_pi, hga_rate * dt);
  SetAnimation(anim_hga, hga_pos);
}

void Probe::clbkDrawHUD(int, const HUDPAINTSPEC *hps, HDC hDC) {
  if (model.carries_probe_a)
    vk::draw_status_block(*this, *hps, hDC, tank, exhaust_velocity, stack_rows);
  else
    vk::draw_status_block(*this, *hps, hDC, tank, exhaust_velocity, probe_rows);
}

// Keys only start deployments; a key for a mechanism already under way is taken and ignored.
int Probe::clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) {
  if (!vk::key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_G:
      if (ant_state == Stowed) vk::toggle(ant_state);
      return 1;
    case OAPI_KEY_J:
      if (!model.carries_probe_a) return 0;
      release_probe_a();
      return 1;
    case OAPI_KEY_K:
      if (slp_state == Stowed) vk::toggle(slp_state);
      return 1;
    default:
      return 0;
  }
}

void Probe::release_probe_a() {
  if (payload_released != 0) return;
  payload_released = 1;
  vk::release_craft(*this, probe_a_release);
}

}  // namespace tavrin
