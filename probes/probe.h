// The twin observatory probes: one airframe flown by two classes. Probe B (tavrin_b) carries
// probe A stacked ahead of it and releases it on a key; probe A (tavrin_a) flies alone and is
// the class of the released craft. What differs between the two is a ProbeDesign, which each
// module's class hands to the shared implementation from its callbacks.
#pragma once

#include <cstdint>

#include "frame/api/api.h"
#include "frame/mechanism.h"
#include "frame/payload.h"

namespace vk::probes {

struct ProbeDesign {
  const char *mesh;               // mesh 0, the probe itself; the animations act on it
  double empty_mass;              // set once in the class set-up; 0: the pre-step sets it
  const CarriedPayload *payload;  // probe A stacked as mesh 1 and released by key J; or none
  bool mirrored;  // animation geometry: x and y of points and shifts negated, axes negated
};

class Probe : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkAfterCreation() override;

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

 protected:
  // The bodies of the callbacks, given the module's design.
  void class_setup(const ProbeDesign &design);
  void save_state(const ProbeDesign &design, FILEHANDLE scn);
  void load_state(const ProbeDesign &design, FILEHANDLE scn, void *status);
  void before_step(const ProbeDesign &design);
  void post_step(const ProbeDesign &design, double simdt);
  void draw_hud(const ProbeDesign &design, const HUDPAINTSPEC &hps, HDC hdc);
  int consume_key(const ProbeDesign &design, DWORD key, bool down, char *kstate);

 private:
  void define_animations(const ProbeDesign &design);
  void point_hga(double dt);
};

}  // namespace vk::probes
