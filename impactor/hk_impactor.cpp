// HK_Impactor: the craft the flyby bus releases. Through the last 900 m of its approach it
// keeps its plume resource full; from 4 m down it fires the plume, and from 3 m down it is
// held landed where it touched.
#include "frame/api/api.h"
#include "frame/attitude_thrusters.h"
#include "frame/lift_table.h"
#include "frame/module_entry.h"
#include "frame/refill.h"
#include "impactor/indices.h"

namespace vk::impactor {
namespace {

// Physical make-up, in the order the class set-up applies it.
constexpr double kCW[4] = {0.3, 0.3, 0.6, 0.9};  // positive z, negative z, x, y
constexpr double kWingAspect = 0.7;
constexpr double kWingEffectiveness = 2.5;
constexpr VECTOR3 kRotDrag{0.6, 0.6, 0.35};
constexpr double kTrimScale = 0.05;
constexpr double kSize = 1;
constexpr double kEmptyMass = 364;
constexpr VECTOR3 kPMI{0.08, 0.08, 0.08};
constexpr VECTOR3 kCrossSections{1, 1, 1};
constexpr VECTOR3 kCameraOffset{0, 0.8, -1};
constexpr VECTOR3 kDockPos{0, 0, 0}, kDockDir{0, 1, 0}, kDockRot{0, 0, -1};
constexpr VECTOR3 kTouchdown[3] = {{0, 1, -0.5}, {1, 0, -0.5}, {-1, 0, -0.5}};
constexpr double kVisibilityLimit = 1e-05, kSpotLimit = -1;
constexpr WORD kVisibility = 3;  // external and cockpit views

// Propellant: the attitude tank first, then the plume's own resource.
constexpr double kTankMass = 8;
constexpr double kPlumeMass = 1;

// The plume rides on a 0.1 N thruster at Isp 1 m/s: 0.1 kg/s, so 1 kg lasts 10 s.
constexpr VECTOR3 kPlumePos{0, 0, 0}, kPlumeDir{0, 0, 1};
constexpr double kPlumeThrust = 0.1;
constexpr double kPlumeIsp = 1.0;

// Attitude thrusters: half the flyby bus's thrust.
constexpr double kBaseThrust = 5;
constexpr double kIsp = 3000;

// Altitude bands (m), all bounds strict.
constexpr double kContactAltitude = 3;
constexpr double kPlumeAltitude = 4;
constexpr double kRefillCeiling = 1000;
constexpr double kRefillFloor = 100;

// Module-wide: the host keeps the record's address with the stream.
PARTICLESTREAMSPEC kPlumeStreamSpec{.flags = 0,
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
  SetCW(kCW[0], kCW[1], kCW[2], kCW[3]);
  SetWingAspect(kWingAspect);
  SetWingEffectiveness(kWingEffectiveness);
  SetRotDrag(kRotDrag);
  SetTrimScale(kTrimScale);
  SetSize(kSize);
  SetEmptyMass(kEmptyMass);
  SetPMI(kPMI);
  SetCrossSections(kCrossSections);

  SetCameraOffset(kCameraOffset);
  SetLiftCoeffFunc(lift_coefficient);
  SetDockParams(kDockPos, kDockDir, kDockRot);
  SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
  SetVisibilityLimit(kVisibilityLimit, kSpotLimit);
  SetMeshVisibilityMode(AddMesh("Hoskar/HK_Impactor"), kVisibility);

  tank = CreatePropellantResource(kTankMass, kTankMass, 1.0);
  plume_tank = CreatePropellantResource(kPlumeMass, kPlumeMass, 1.0);
  plume_thruster =
      CreateThruster(kPlumePos, kPlumeDir, kPlumeThrust, plume_tank, kPlumeIsp, 0, 101400);
  AddExhaustStream(plume_thruster, kPlumePos, &kPlumeStreamSpec);
  create_attitude_thrusters(*this, kBaseThrust, kIsp, tank, thrusters, group_buffer);
}

void HK_Impactor::clbkAfterCreation() {
  startup_refill(*this, tank, kTankMass);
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

  if (GetAltitude() < kContactAltitude) DefSetStateEx(&rec);
  if (GetAltitude() < kPlumeAltitude) SetThrusterLevel(plume_thruster, 1);
  const bool below_ceiling = GetAltitude() < kRefillCeiling;
  const bool above_floor = GetAltitude() > kRefillFloor;
  if (below_ceiling && above_floor) SetPropellantMass(plume_tank, kPlumeMass);
}

}  // namespace vk::impactor

VESSELKIT_MODULE(vk::impactor::HK_Impactor, "Sep 23 2010")
