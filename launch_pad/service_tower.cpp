#include "launch_pad/service_tower.h"

#include <cmath>

#include "frame/angles.h"
#include "frame/keys.h"
#include "frame/scenario_lines.h"
#include "launch_pad/indices.h"

namespace vk::launch_pad {
namespace {

constexpr double kEmptyMass = 1000000;
constexpr double kCW[4] = {1, 1, 1, 1};  // positive z, negative z, x, y
constexpr double kSize = 80;
constexpr double kCogElev = 2.47;
constexpr VECTOR3 kCrossSections{153, 187, 126};
constexpr VECTOR3 kPMI{15, 22, 8};
constexpr VECTOR3 kTouchdown[3] = {{0, 0.01, 9}, {-4, 0.01, -9}, {4, 0.01, -9}};
constexpr VECTOR3 kRotDrag{1, 1, 1};
constexpr WORD kMeshVisibility = 3;  // visible from outside and from the cockpit
constexpr VECTOR3 kCameraOffset{5, 70, -155};

constexpr double kTankMass = 750;
constexpr double kTankFull = -1;  // the host fills a tank created with -1
constexpr double kTankEfficiency = 1.0;

// Zero thrust: the emitters push nothing; their level only switches their stream.
constexpr double kEmitterThrust = 0;
constexpr double kEmitterIsp = 50000;
constexpr double kEmitterIspRef = 0;
constexpr double kEmitterPRef = 101400;
constexpr VECTOR3 kEmitterPos{0, 0, 0};
constexpr VECTOR3 kVentDir{0, 1, 0};
constexpr VECTOR3 kBaseDir{0, -1, 0};
constexpr VECTOR3 kVentStreamPos{1.27, 25.08, 0};
constexpr VECTOR3 kCloudStreamPos{0, 0, 0};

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
// Source kSize (m), rate (1/s), emission velocity (m/s), spread, lifetime (s), growth (m/s),
// atmospheric slow-down.
PARTICLESTREAMSPEC kVentStreamSpec = pad_stream(0.2, 30, 0.5, 10, 1.5, 1.0, 4.0);
PARTICLESTREAMSPEC kCloudStreamSpec = pad_stream(7.0, 50, 45, 1.5, 3.0, 2.0, 2.0);

struct Floodlight {
  VECTOR3 pos, dir;
  double range, att0, att1, att2, umbra, penumbra;
};
constexpr Floodlight kFloodlightTable[3] = {
    {{5, 45.275, 3}, {-0.3, -0.9055, -0.3}, 70, 0.005, 0, 0.005, 30 * kRadPerDeg, 60 * kRadPerDeg},
    {{0, 15, -25}, {0, 0.5, 0.866}, 500, 0.00075, 0, 0.00075, 45 * kRadPerDeg, 100 * kRadPerDeg},
    {{-17, 15, 17},
     {0.612, 0.5, -0.612},
     500,
     0.0008,
     0,
     0.0008,
     45 * kRadPerDeg,
     100 * kRadPerDeg}};
constexpr COLOUR4 kFloodlightDiffuse{1, 1, 0.9f, 0};
constexpr COLOUR4 kFloodlightSpecular{1, 1, 0.9f, 0};
constexpr COLOUR4 kFloodlightAmbient{0, 0, 0, 0};

// The umbilical arm turns about a vertical axis through its pivot once past 0.2.
constexpr double kUmbState0 = 0.2, kUmbState1 = 1.0;
constexpr VECTOR3 kUmbPivot{3.125, 0, 3.915};
constexpr VECTOR3 kUmbAxis{0, 1, 0};
constexpr float kUmbAngle = 1.9195131f;  // 109.98 degrees

constexpr double kUmbRate = 0.8;     // full travel in 1.25 s
constexpr double kTowerRate = 0.01;  // full travel in 100 s

// Launch watch: a vessel within this distance of the probe point drives the structure.
constexpr VECTOR3 kProbePoint{0, 20, 0};
constexpr double kNearbyDistance = 30;
constexpr double kLaunchLevel = 0.9;
constexpr double kCloudStopPos = 0.9;

constexpr ScenarioKey<ServiceTower> kScenarioKeys[] = {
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

  SetEmptyMass(kEmptyMass);
  SetCW(kCW[0], kCW[1], kCW[2], kCW[3]);
  SetSize(kSize);
  SetCOG_elev(kCogElev);
  SetCrossSections(kCrossSections);
  SetPMI(kPMI);
  SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
  SetRotDrag(kRotDrag);

  SetMeshVisibilityMode(AddMesh(design.mesh), kMeshVisibility);
  SetCameraOffset(kCameraOffset);

  // The tank only feeds the emitters; its handle is not kept.
  PROPELLANT_HANDLE tank = CreatePropellantResource(kTankMass, kTankFull, kTankEfficiency);
  vent_emitter = CreateThruster(kEmitterPos, kVentDir, kEmitterThrust, tank, kEmitterIsp,
                                kEmitterIspRef, kEmitterPRef);
  base_emitter = CreateThruster(kEmitterPos, kBaseDir, kEmitterThrust, tank, kEmitterIsp,
                                kEmitterIspRef, kEmitterPRef);
  AddExhaustStream(vent_emitter, kVentStreamPos, &kVentStreamSpec);
  AddExhaustStream(base_emitter, kCloudStreamPos, &kCloudStreamSpec);

  for (UINT i = 0; i < kFloodlightCount; ++i) {
    const Floodlight &l = kFloodlightTable[i];
    floodlights[i] =
        AddSpotLight(l.pos, l.dir, l.range, l.att0, l.att1, l.att2, l.umbra, l.penumbra,
                     kFloodlightDiffuse, kFloodlightSpecular, kFloodlightAmbient);
    floodlights[i]->Activate(false);
  }
}

void ServiceTower::define_animations(const TowerDesign &design) {
  // Built on the first set-up in the module, shared by every structure of the class.
  static MGROUP_ROTATE umb_record(kTowerMesh, design.umb_groups, design.umb_ngroups, kUmbPivot,
                                  kUmbAxis, kUmbAngle);
  static MGROUP_TRANSLATE tower_records[kMaxTowerTranslations] = {
      {kTowerMesh, design.tower[0].groups, design.tower[0].ngroups, design.tower[0].shift},
      {kTowerMesh, design.tower[1].groups, design.tower[1].ngroups, design.tower[1].shift}};

  anim_umb = CreateAnimation(0.0);
  AddAnimationComponent(anim_umb, kUmbState0, kUmbState1, &umb_record);
  anim_tower = CreateAnimation(0.0);
  for (std::size_t i = 0; i < design.tower_count; ++i) {
    AddAnimationComponent(anim_tower, design.tower[i].state0, design.tower[i].state1,
                          &tower_records[i]);
  }
}

void ServiceTower::clbkSaveState(FILEHANDLE scn) {
  save_lines(*this, scn, kScenarioKeys);
}

void ServiceTower::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  load_lines(*this, scn, status, kScenarioKeys);
}

// Main-engine level of the first other vessel, in the host's order, near the probe point;
// 0 when there is none.
double ServiceTower::nearby_engine_level() const {
  VECTOR3 p;
  Local2Global(kProbePoint, p);
  const OBJHANDLE self = GetHandle();
  for (DWORD i = 0; i < oapiGetVesselCount(); ++i) {
    OBJHANDLE h = oapiGetVesselByIndex(i);
    if (h == self) continue;
    VECTOR3 q;
    oapiGetGlobalPos(h, &q);
    const double dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < kNearbyDistance) {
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
  if (level > kLaunchLevel && umb_state < Deployed) {
    toggle(umb_state);
    SetThrusterLevel(vent_emitter, 0);
  }
  SetThrusterLevel(base_emitter, level > 0 && umb_pos < kCloudStopPos ? 1 : 0);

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
  step(*this, umb_state, umb_pos, anim_umb, kUmbRate, simdt);
  step(*this, tower_state, tower_pos, anim_tower, kTowerRate, simdt);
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
