// The twin observatory probes: one airframe flown by two classes. Probe B (tavrin_b) carries
// probe A stacked ahead of it and releases it on a key; probe A (tavrin_a) flies alone and is
// the class of the released craft. What differs between the two is a ProbeModel.
#pragma once

#include <cstdint>

#include "frame/api/api.h"
#include "frame/mechanism.h"

namespace tavrin {

struct ProbeModel {
  const char *mesh;      // mesh 0, the probe itself; the animations act on it
  double empty_mass;     // set once in the class set-up; 0: the stack's pre-step sets it
  bool carries_probe_a;  // probe A stacked as mesh 1, released by key J
  bool mirrored;         // animation geometry: x and y of points and shifts negated, axes negated
};

// Defined by each module's own source.
extern const ProbeModel model;

class Probe : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkClassSetup(FILEHANDLE cfg) override;
  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override;
  void clbkAfterCreation() override;
  void clbkBeforeStep(double simt, double simdt, double mjd) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
  void clbkDrawHUD(int mode, const HUDPAINTSPEC *hps, HDC hDC) override;
  int clbkConsumeBufferedKey(DWORD key, bool down, char *kstate) override;

  MechanismState slp_state;
  MechanismState ant_state;
  THRUSTER_HANDLE thrusters[34];
  THRUSTER_HANDLE group_buffer[4];
  PROPELLANT_HANDLE tank;
  ANIMATIONCOMPONENT_HANDLE parent_components[48];
  UINT anim_hga;
  UINT anim_slp;
  UINT anim_ant;
  double hga_pos;
  double slp_pos;
  double ant_pos;
  std::int32_t payload_released;  // probe B only: 1 once probe A has been released

 private:
  void define_animations();
  void point_hga(double dt);
  void release_probe_a();
};

}  // namespace tavrin
