#include "launch_pad/service_tower.h"

#include <cmath>
#include <numbers>

#include "frame/keys.h"
#include "frame/scenario_lines.h"

namespace vk::launch_pad {
namespace {

constexpr double empty_mass = 1000000;
constexpr double cw_z_pos = 1, cw_z_neg = 1, cw_x = 1, cw_y = 1;
constexpr double size = 80;
constexpr double cog_elev = 2.47;
constexpr VECTOR3 cross_sections{153, 187, 126};
constexpr VECTOR3 pmi{15, 22, 8};
constexpr VECTOR3 touchdown[3] = {{0, 0.01, 9}, {-4, 0.01, -9}, {4, 0.01, -9}};
constexpr VECTOR3 rot_drag{1, 1, 1};
constexpr WORD mesh_visibility = 3;  // visible from outside and from the cockpit
constexpr VECTOR3 camera_offset{5, 70, -155};

constexpr double tank_mass = 750;
constexpr double tank_full = -1;  // the host fills a tank created with -1
constexpr double tank_efficiency = 1.0;

// Zero thrust: the emitters push nothing; their level only switches their stream.
constexpr double emitter_thrust = 0;
constexpr double emitter_isp = 50000;
constexpr double emitter_isp_ref = 0;
constexpr double emitter_p_ref = 101400;
constexpr VECTOR3 emitter_pos{0, 0, 0};
constexpr VECTOR3 vent_dir{0, 1, 0};
constexpr VECTOR3 base_dir{0, -1, 0};
constexpr VECTOR3 vent_stream_pos{1.27, 25.08, 0};
constexpr VECTOR3 cloud_stream_pos{0, 0, 0};

// Both streams are emissive, mapped by the square root of the level within 0 to 1 and
// logarithmically by the atmosphere within 0.0001 to 1, with the host's default texture.
constexpr PARTICLESTREAMSPEC pad_stream(double srcsize, double srcrate, double v0, double srcspread,
                                        double lifetime, double growthrate, double atmslowdown) {
  return {.flags = 0,
          .srcsize = srcsize,
          .srcrate = srcrate,
          .v0 = v0,
          .srcspread = srcspread,
          .lifetime = lifetime,
          .growthrate = growthrate,
          .atmslowdown = atmslowdown,
          .ltype = PARTICLESTREAMSPEC::EMISSIVE,
          .levelmap = PARTICLESTREAMSPEC::LVL_PSQRT,
          .lmin = 0,
          .lmax = 1,
          .atmsmap = PARTICLESTREAMSPEC::ATM_PLOG,
          .amin = 0.0001,
          .amax = 1,
          .tex = nullptr};
}

// Stream records, module-wide: the host may keep the addresses it is handed.
// Source size (m), rate (1/s), emission velocity (m/s), spread, lifetime (s), growth (m/s),
// atmospheric slow-down.
PARTICLESTREAMSPEC vent_stream = pad_stream(0.2, 30, 0.5, 10, 1.5, 1.0, 4.0);
PARTICLESTREAMSPEC cloud_stream = pad_stream(7.0, 50, 45, 1.5, 3.0, 2.0, 2.0);

constexpr double rad = std::numbers::pi / 180;

struct Floodlight {
  VECTOR3 pos, dir;
  double range, att0, att1, att2, umbra, penumbra;
};
constexpr Floodlight floodlight_table[3] = {
    {{5, 45.275, 3}, {-0.3, -0.9055, -0.3}, 70, 0.005, 0, 0.005, 30 * rad, 60 * rad},
    {{0, 15, -25}, {0, 0.5, 0.866}, 500, 0.00075, 0, 0.00075, 45 * rad, 100 * rad},
    {{-17, 15, 17}, {0.612, 0.5, -0.612}, 500, 0.0008, 0, 0.0008, 45 * rad, 100 * rad}};
constexpr COLOUR4 floodlight_diffuse{1, 1, 0.9f, 0};
constexpr COLOUR4 floodlight_specular{1, 1, 0.9f, 0};
constexpr COLOUR4 floodlight_ambient{0, 0, 0, 0};

// The umbilical arm turns about a vertical axis through its pivot once past 0.2.
constexpr double umb_state0 = 0.2, umb_state1 = 1.0;
constexpr VECTOR3 umb_pivot{3.125, 0, 3.915};
constexpr VECTOR3 umb_axis{0, 1, 0};
constexpr float umb_angle = 1.9195131f;  // 109.98 degrees

constexpr double umb_rate = 0.8;     // full travel in 1.25 s
constexpr double tower_rate = 0.01;  // full travel in 100 s

// Launch watch: a vessel within this distance of the probe point drives the structure.
constexpr VECTOR3 probe_point{0, 20, 0};
constexpr double nearby_distance = 30;
constexpr double launch_level = 0.9;
constexpr double cloud_stop_pos = 0.9;

constexpr ScenarioKey<ServiceTower> scenario_keys[] = {
    mechanism_key("UMB", &ServiceTower::umb_state, &ServiceTower::umb_pos, &ServiceTower::anim_umb),
    mechanism_key("TOWER", &ServiceTower::tower_state, &ServiceTower::tower_pos,
                  &ServiceTower::anim_tower)};

}  // namespace

void ServiceTower::class_setup(const TowerDesign &design) {
  umb_pos = 0.0;
  tower_pos = 0.0;
  umb_state = Stowed;
  tower_state = Stowed;
  define_animations(design);
  lights_off = 0;

  SetEmptyMass(empty_mass);
  SetCW(cw_z_pos, cw_z_neg, cw_x, cw_y);
  SetSize(size);
  SetCOG_elev(cog_elev);
  SetCrossSections(cross_sections);
  SetPMI(pmi);
  SetTouchdownPoints(touchdown[0], touchdown[1], touchdown[2]);
  SetRotDrag(rot_drag);

  SetMeshVisibilityMode(AddMesh(design.mesh), mesh_visibility);
  SetCameraOffset(camera_offset);

  // The tank only feeds the emitters; its handle is not kept.
  PROPELLANT_HANDLE tank = CreatePropellantResource(tank_mass, tank_full, tank_efficiency);
  vent_emitter = CreateThruster(emitter_pos, vent_dir, emitter_thrust, tank, emitter_isp,
                                emitter_isp_ref, emitter_p_ref);
  base_emitter = CreateThruster(emitter_pos, base_dir, emitter_thrust, tank, emitter_isp,
                                emitter_isp_ref, emitter_p_ref);
  AddExhaustStream(vent_emitter, vent_stream_pos, &vent_stream);
  AddExhaustStream(base_emitter, cloud_stream_pos, &cloud_stream);

  for (int i = 0; i < 3; ++i) {
    const Floodlight &l = floodlight_table[i];
    floodlights[i] =
        AddSpotLight(l.pos, l.dir, l.range, l.att0, l.att1, l.att2, l.umbra, l.penumbra,
                     floodlight_diffuse, floodlight_specular, floodlight_ambient);
    floodlights[i]->Activate(false);
  }
}

void ServiceTower::define_animations(const TowerDesign &design) {
  // Built on the first set-up in the module, shared by every structure of the class.
  static MGROUP_ROTATE umb_record(0, design.umb_groups, design.umb_ngroups, umb_pivot, umb_axis,
                                  umb_angle);
  static MGROUP_TRANSLATE tower_records[max_tower_translations] = {
      {0, design.tower[0].groups, design.tower[0].ngroups, design.tower[0].shift},
      {0, design.tower[1].groups, design.tower[1].ngroups, design.tower[1].shift}};

  anim_umb = CreateAnimation(0.0);
  AddAnimationComponent(anim_umb, umb_state0, umb_state1, &umb_record);
  anim_tower = CreateAnimation(0.0);
  for (std::size_t i = 0; i < design.tower_count; ++i) {
    AddAnimationComponent(anim_tower, design.tower[i].state0, design.tower[i].state1,
                          &tower_records[i]);
  }
}

void ServiceTower::clbkSaveState(FILEHANDLE scn) {
  save_lines(*this, scn, scenario_keys);
}

void ServiceTower::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  load_lines(*this, scn, status, scenario_keys);
}

// Main-engine level of the first other vessel, in the host's order, near the probe point;
// 0 when there is none.
double ServiceTower::nearby_engine_level() const {
  VECTOR3 p;
  Local2Global(probe_point, p);
  const OBJHANDLE self = GetHandle();
  for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
    OBJHANDLE h = oapiGetVesselByIndex(i);
    if (h == self) continue;
    VECTOR3 q;
    oapiGetGlobalPos(h, &q);
    const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < nearby_distance) {
      ENGINESTATUS es;
      oapiGetEngineStatus(h, &es);
      return es.main;
    }
  }
  return 0;
}

void ServiceTower::switch_floodlights(bool active) const {
  for (LightEmitter *light : floodlights) light->Activate(active);
}

void ServiceTower::clbkBeforeStep(double, double, double) {
  const double level = nearby_engine_level();
  if (level > launch_level && umb_state < Deployed) {
    toggle(umb_state);
    SetThrusterLevel(vent_emitter, 0);
  }
  SetThrusterLevel(base_emitter, level > 0 && umb_pos < cloud_stop_pos ? 1 : 0);

  // The image of -G points from the structure toward the global origin.
  VECTOR3 g, d;
  GetGlobalPos(g);
  Global2Local({-g.x, -g.y, -g.z}, d);
  if (!floodlights[0]->IsActive() && d.y < 0) {
    switch_floodlights(true);
  } else if (floodlights[0]->IsActive() && d.y > 0) {
    switch_floodlights(false);
  }
  if (lights_off == 1) switch_floodlights(false);
}

void ServiceTower::clbkPostStep(double, double simdt, double) {
  step(*this, umb_state, umb_pos, anim_umb, umb_rate, simdt);
  step(*this, tower_state, tower_pos, anim_tower, tower_rate, simdt);
}

int ServiceTower::consume_key(const TowerDesign &design, DWORD key, bool down, char *kstate) {
  if (!key_acts(down, kstate)) return 0;
  switch (key) {
    case OAPI_KEY_G:
      toggle(tower_state);
      return 1;
    case OAPI_KEY_K:
      lights_off = lights_off == 0 ? 1 : 0;
      return 1;
    case OAPI_KEY_V:
      SetThrusterLevel(vent_emitter, GetThrusterLevel(vent_emitter) < 1 ? 1 : 0);
      return 1;
    case OAPI_KEY_B:
      if (!design.umbilical_key) return 0;
      toggle(umb_state);
      return 1;
    default:
      return 0;
  }
}

}  // namespace vk::launch_pad
