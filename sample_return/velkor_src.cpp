// The sample return capsule: re-enters on its own and opens its two parachutes in turn as
// it comes down, by altitude alone.
#include <iterator>

#include "frame/api/api.h"
#include "frame/lift_table.h"
#include "frame/mechanism.h"
#include "frame/module_entry.h"
#include "frame/scenario_lines.h"
#include "sample_return/indices.h"

namespace vk::sample_return {
namespace {

// Cruise make-up.
constexpr double kEmptyMass = 45.7;
constexpr double kCW = 0.6;  // all four coefficients
constexpr double kSize = 1.5;
constexpr double kCOGElevation = 0.1;
constexpr VECTOR3 kCrossSections = {0.25, 0.25, 0.38};
constexpr VECTOR3 kPMI = {0.08, 0.08, 0.2};
constexpr VECTOR3 kTouchdown[3] = {{0, 0.7, 1}, {-1, -1.5, -1}, {1, -1.5, -1}};
constexpr VECTOR3 kRotDrag = {1, 1, 1};
constexpr double kMomentScale = 0.001;  // pitch and bank, realistic flight model only
constexpr VECTOR3 kCameraOffset = {0, 1, -2.5};
constexpr const char *kMeshFile = "VELKOR/VK_SRC_CHUTES";
constexpr WORD kVisibleAlways = 3;

// Handed to the host by address, so it lives with the module.
PARTICLESTREAMSPEC kReentryStreamSpec = {
    .flags = 0,
    .srcsize = 1.8,
    .srcrate = 40,
    .v0 = 0,
    .srcspread = 0.001,
    .lifetime = 0.5,
    .growthrate = 4,
    .atmslowdown = 0.2,
    .ltype = PARTICLESTREAMSPEC::EMISSIVE,
    .levelmap = PARTICLESTREAMSPEC::LVL_PSQRT,
    .lmin = 0,
    .lmax = 1,
    .atmsmap = PARTICLESTREAMSPEC::ATM_PLOG,
    .amin = 70000000,
    .amax = 100000000,
    .tex = nullptr,  // the host's default
};

// Descent: below 20000 m the first parachute, below 3000 m the second, below 1 m the
// second one is laid down. Bounds are strict.
constexpr double kFirstChuteCeiling = 20000.0;
constexpr double kSecondChuteCeiling = 3000.0;
constexpr double kTouchdownAltitude = 1.0;
constexpr VECTOR3 kFirstChuteCrossSections = {4, 4, 5};
constexpr VECTOR3 kFirstChuteRotDrag = {0.5, 0.5, 0.5};
constexpr double kFirstChuteClipRadius = 6;
constexpr VECTOR3 kSecondChuteCrossSections = {6, 6, 30};
constexpr double kSecondChuteCW = 0.9;  // all four coefficients
constexpr VECTOR3 kSecondChuteRotDrag = {0.3, 0.3, 0.3};
constexpr double kSecondChuteClipRadius = 10;
constexpr VECTOR3 kSecondChutePMI = {0.5, 0.5, 0.5};

// Mechanism rates, position units per second.
constexpr double kDrgRate = 4.0;
constexpr double kMainRate = 4.0;
constexpr double kChuteRate = 1.0;

// Mesh groups: the second parachute and the first, both packed in the mesh file.
const UINT kSecondChute[] = {capsule::kSecondChuteGroup};
const UINT kFirstChute[] = {capsule::kFirstChuteGroup};
constexpr VECTOR3 kOrigin = {0, 0, 0};

}  // namespace

class VELKOR_SRC : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkClassSetup(FILEHANDLE cfg) override;
  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override;
  void clbkAfterCreation() override {}
  void clbkBeforeStep(double simt, double simdt, double mjd) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;

  MechanismState drg_state;
  MechanismState main_state;
  MechanismState chute_state;
  UINT anim_drg;
  UINT anim_main;
  UINT anim_chute;
  double drg_pos;
  double main_pos;
  double chute_pos;

 private:
  void define_animations();
};

namespace {

constexpr ScenarioKey<VELKOR_SRC> kScenarioKeys[] = {
    mechanism_key("DRG", &VELKOR_SRC::drg_state, &VELKOR_SRC::drg_pos, &VELKOR_SRC::anim_drg),
    mechanism_key("MAIN", &VELKOR_SRC::main_state, &VELKOR_SRC::main_pos, &VELKOR_SRC::anim_main),
    mechanism_key("CHUTE", &VELKOR_SRC::chute_state, &VELKOR_SRC::chute_pos,
                  &VELKOR_SRC::anim_chute),
};

}  // namespace

void VELKOR_SRC::clbkClassSetup(FILEHANDLE) {
  drg_pos = 0.0;
  main_pos = 1.0;
  drg_state = Stowed;
  main_state = Deployed;  // first parachute packed, as the mesh holds it
  chute_state = Stowed;
  chute_pos = 0.0;
  define_animations();

  SetEmptyMass(kEmptyMass);
  SetCW(kCW, kCW, kCW, kCW);
  SetSize(kSize);
  SetCOG_elev(kCOGElevation);
  SetCrossSections(kCrossSections);
  SetPMI(kPMI);
  SetTouchdownPoints(kTouchdown[0], kTouchdown[1], kTouchdown[2]);
  SetRotDrag(kRotDrag);
  if (GetFlightModel() >= 1) {
    SetPitchMomentScale(kMomentScale);
    SetBankMomentScale(kMomentScale);
  }

  SetMeshVisibilityMode(AddMesh(kMeshFile), kVisibleAlways);
  SetCameraOffset(kCameraOffset);
  SetLiftCoeffFunc(lift_coefficient);
  AddReentryStream(&kReentryStreamSpec);
}

void VELKOR_SRC::define_animations() {
  // Module-wide: built by the first capsule, shared by every later one.
  static MGROUP_SCALE drg_open(capsule::kCapsuleMesh, kSecondChute, std::size(kSecondChute),
                               kOrigin, {12.5, 12.5, 50});
  static MGROUP_SCALE drg_widen(capsule::kCapsuleMesh, kSecondChute, std::size(kSecondChute),
                                kOrigin, {4, 4, 1});
  static MGROUP_SCALE drg_first_shrink(capsule::kCapsuleMesh, kFirstChute, std::size(kFirstChute),
                                       kOrigin, {0.02, 0.02, 0.01});
  static MGROUP_SCALE drg_first_narrow(capsule::kCapsuleMesh, kFirstChute, std::size(kFirstChute),
                                       kOrigin, {0.5, 0.5, 1});
  static MGROUP_SCALE main_shrink(capsule::kCapsuleMesh, kFirstChute, std::size(kFirstChute),
                                  kOrigin, {0.02, 0.02, 0.01});
  static MGROUP_SCALE main_narrow(capsule::kCapsuleMesh, kFirstChute, std::size(kFirstChute),
                                  kOrigin, {0.5, 0.5, 1});
  static MGROUP_SCALE chute_flatten(capsule::kCapsuleMesh, kSecondChute, std::size(kSecondChute),
                                    kOrigin, {0.6, 0.04, 1});
  static MGROUP_ROTATE chute_tip(capsule::kCapsuleMesh, kSecondChute, std::size(kSecondChute),
                                 {0, 0, -0.2}, {-1, 0, 0}, 0.87964594f);

  anim_drg = CreateAnimation(0.0);
  AddAnimationComponent(anim_drg, 0.0, 0.8, &drg_open);
  AddAnimationComponent(anim_drg, 0.7, 1.0, &drg_widen);
  AddAnimationComponent(anim_drg, 0.0, 0.5, &drg_first_shrink);
  AddAnimationComponent(anim_drg, 0.0, 0.5, &drg_first_narrow);

  anim_main = CreateAnimation(1.0);  // the mesh holds the first parachute at MAIN 1
  AddAnimationComponent(anim_main, 0.2, 1.0, &main_shrink);
  AddAnimationComponent(anim_main, 0.0, 0.3, &main_narrow);

  anim_chute = CreateAnimation(0.0);
  AddAnimationComponent(anim_chute, 0.0, 0.5, &chute_flatten);
  AddAnimationComponent(anim_chute, 0.5, 1.0, &chute_tip);
}

void VELKOR_SRC::clbkSaveState(FILEHANDLE scn) {
  save_lines(*this, scn, kScenarioKeys);
}

void VELKOR_SRC::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  load_lines(*this, scn, status, kScenarioKeys);
}

void VELKOR_SRC::clbkBeforeStep(double, double, double) {
  // Each test reads the altitude anew.
  if (GetAltitude() < kFirstChuteCeiling && GetAltitude() > kSecondChuteCeiling) {
    SetCrossSections(kFirstChuteCrossSections);
    SetRotDrag(kFirstChuteRotDrag);
    SetClipRadius(kFirstChuteClipRadius);
    if (main_state == Deployed) toggle(main_state);  // the first parachute opens
  }
  if (GetAltitude() < kSecondChuteCeiling) {
    SetCrossSections(kSecondChuteCrossSections);
    SetCW(kSecondChuteCW, kSecondChuteCW, kSecondChuteCW, kSecondChuteCW);
    SetRotDrag(kSecondChuteRotDrag);
    SetClipRadius(kSecondChuteClipRadius);
    SetPMI(kSecondChutePMI);
    if (drg_state < Deployed) toggle(drg_state);  // the second opens, the first shrinks
  }
  if (GetAltitude() < kTouchdownAltitude && chute_state < Deployed) {
    toggle(chute_state);  // the second parachute is laid down
  }
}

void VELKOR_SRC::clbkPostStep(double, double simdt, double) {
  step(*this, drg_state, drg_pos, anim_drg, kDrgRate, simdt);
  step(*this, main_state, main_pos, anim_main, kMainRate, simdt);
  step(*this, chute_state, chute_pos, anim_chute, kChuteRate, simdt);
}

}  // namespace vk::sample_return

VESSELKIT_MODULE(vk::sample_return::VELKOR_SRC, "Sep 12 2010")
