// HK_Impactor: the craft the flyby bus releases. Through the last 900 m of its approach it
// keeps its plume resource full; from 4 m down it fires the plume, and from 3 m down it is
// held landed where it touched.
#include "frame/api/api.h"
#include "frame/attitude_thrusters.h"
#include "frame/lift_table.h"
#include "frame/module_entry.h"
#include "frame/refill.h"

namespace {

// Physical make-up, in the order the class set-up applies it.
constexpr double cw[4] = {0.3, 0.3, 0.6, 0.9};  // positive z, negative z, x, y
constexpr double wing_aspect = 0.7;
constexpr double wing_effectiveness = 2.5;
constexpr VECTOR3 rot_drag{0.6, 0.6, 0.35};
constexpr double trim_scale = 0.05;
constexpr double size = 1;
constexpr double empty_mass = 364;
constexpr VECTOR3 pmi{0.08, 0.08, 0.08};
constexpr VECTOR3 cross_sections{1, 1, 1};
constexpr VECTOR3 camera_offset{0, 0.8, -1};
constexpr VECTOR3 dock_pos{0, 0, 0}, dock_dir{0, 1, 0}, dock_rot{0, 0, -1};
constexpr VECTOR3 touchdown[3] = {{0, 1, -0.5}, {1, 0, -0.5}, {-1, 0, -0.5}};
constexpr double visibility_limit = 1e-05, spot_limit = -1;
constexpr WORD visibility = 3;  // external and cockpit views

// Propellant: the attitude tank first, then the plume's own resource.
constexpr double tank_mass = 8;
constexpr double plume_mass = 1;

// The plume rides on a 0.1 N thruster at Isp 1 m/s: 0.1 kg/s, so 1 kg lasts 10 s.
constexpr VECTOR3 plume_pos{0, 0, 0}, plume_dir{0, 0, 1};
constexpr double plume_thrust = 0.1;
constexpr double plume_isp = 1.0;

// Attitude thrusters: half the flyby bus's thrust.
constexpr double base_thrust = 5;
constexpr double isp = 3000;

// Altitude bands (m), all bounds strict.
constexpr double contact_altitude = 3;
constexpr double plume_altitude = 4;
constexpr double refill_ceiling = 1000;
constexpr double refill_floor = 100;

// Module-wide: the host keeps the record's address with the stream.
PARTICLESTREAMSPEC plume_stream{.flags = 0,
                                .srcsize = 50,
                                .srcrate = 15,
                                .v0 = -200,
                                .srcspread = 1.5,
                                .lifetime = 20,
                                .growthrate = 120,
                                .atmslowdown = 1.0,
                                .ltype = PARTICLESTREAMSPEC::EMISSIVE,
                                .levelmap = PARTICLESTREAMSPEC::LVL_SQRT,
                                .lmin = 0,
                                .lmax = 1,
                                .atmsmap = PARTICLESTREAMSPEC::ATM_FLAT,
                                .amin = 1.0,
                                .amax = 1.0,
                                .tex = nullptr};

}  // namespace

class HK_Impactor : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkClassSetup(FILEHANDLE cfg) override;
  void clbkAfterCreation() override;
  void clbkBeforeStep(double simt, double simdt, double mjd) override;

  THRUSTER_HANDLE plume_thruster;
  THRUSTER_HANDLE thrusters[34];
  THRUSTER_HANDLE group_buffer[4];
  PROPELLANT_HANDLE tank;
  PROPELLANT_HANDLE plume_tank;
};

void HK_Impactor::clbkClassSetup(FILEHANDLE) {
  SetCW(cw[0], cw[1], cw[2], cw[3]);
  SetWingAspect(wing_aspect);
  SetWingEffectiveness(wing_effectiveness);
  SetRotDrag(rot_drag);
  SetTrimScale(trim_scale);
  SetSize(size);
  SetEmptyMass(empty_mass);
  SetPMI(pmi);
  SetCrossSections(cross_sections);

  SetCameraOffset(camera_offset);
  SetLiftCoeffFunc(vk::lift_coefficient);
  SetDockParams(dock_pos, dock_dir, dock_rot);
  SetTouchdownPoints(touchdown[0], touchdown[1], touchdown[2]);
  SetVisibilityLimit(visibility_limit, spot_limit);
  SetMeshVisibilityMode(AddMesh("Hoskar/HK_Impactor"), visibility);

  tank = CreatePropellantResource(tank_mass, tank_mass, 1.0);
  plume_tank = CreatePropellantResource(plume_mass, plume_mass, 1.0);
  plume_thruster =
      CreateThruster(plume_pos, plume_dir, plume_thrust, plume_tank, plume_isp, 0, 101400);
  AddExhaustStream(plume_thruster, plume_pos, &plume_stream);
  vk::create_attitude_thrusters(*this, base_thrust, isp, tank, thrusters, group_buffer);
}

void HK_Impactor::clbkAfterCreation() {
  vk::startup_refill(*this, tank, tank_mass);
}

// Each band asks the altitude afresh, so a craft set landed by the first test is seen landed
// by the later ones.
void HK_Impactor::clbkBeforeStep(double, double, double) {
  StateRecordV2 rec{};
  rec.version = 2;
  rec.rbody = GetSurfaceRef();
  rec.status = 1;
  double radius;
  oapiGetEquPos(GetHandle(), &rec.surf_lng, &rec.surf_lat, &radius);
  oapiGetHeading(GetHandle(), &rec.surf_hdg);

  if (GetAltitude() < contact_altitude) DefSetStateEx(&rec);
  if (GetAltitude() < plume_altitude) SetThrusterLevel(plume_thruster, 1);
  const bool below_ceiling = GetAltitude() < refill_ceiling;
  const bool above_floor = GetAltitude() > refill_floor;
  if (below_ceiling && above_floor) SetPropellantMass(plume_tank, plume_mass);
}

VESSELKIT_MODULE(HK_Impactor, "Sep 23 2010")
