// A bus that carries a craft until it releases it (the sample-return bus, the flyby bus): its
// airframe, its two meshes and its dock port, set up in one order, and the callbacks that the
// buses share with their values as data.
//
// A bus class derives from Carrier<Bus>, which is a VESSEL2 with no fields of its own, so that
// the bus's fields follow the host's base part in the bus's own order. The bus holds the fields
// tank, thrusters, group_buffer and configuration (0 while the craft is carried), and defines
// its values as static members:
//   static const CarrierDesign kDesign;
//   static const ScenarioKey<Bus> kScenarioKeys[];  // saved and loaded in this order
//   static const HintRow<Bus> kHudRows[];           // after the remaining velocity change
// Carrier<Bus> overrides clbkSaveState, clbkLoadStateEx, clbkAfterCreation, clbkBeforeStep and
// clbkDrawHUD; the bus overrides clbkClassSetup, clbkPostStep and clbkConsumeBufferedKey.
#pragma once

#include "frame/airframe.h"
#include "frame/api/api.h"
#include "frame/payload.h"
#include "frame/refill.h"
#include "frame/scenario_lines.h"
#include "frame/status_block.h"

namespace vk {

struct DockPort {
  VECTOR3 pos, dir, rot;
};

struct CarrierDesign {
  Airframe airframe;
  const char *mesh;                    // the bus itself: mesh 0
  const char *payload_mesh;            // the carried craft as the bus shows it: mesh 1
  const VECTOR3 *payload_mesh_offset;  // null: at the bus's origin
  WORD mesh_visibility;
  DockPort dock;
  CarriedPayload payload;
  double exhaust_velocity;  // m/s, for the remaining velocity change
};

// The class set-up after the bus's own fields and animations, in this order: drag, wings,
// rotational drag, trim, inertia, cross sections, size; both meshes; camera, lift function,
// touchdown points, dock port; the tank, full; the attitude thrusters on it.
void set_up_carrier(const VESSEL &bus, const CarrierDesign &design, PROPELLANT_HANDLE &tank,
                    THRUSTER_HANDLE (&thrusters)[34], THRUSTER_HANDLE (&group_buffer)[4]);

template <class Bus>
class Carrier : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkSaveState(FILEHANDLE scn) override { save_lines(bus(), scn, Bus::kScenarioKeys); }
  void clbkLoadStateEx(FILEHANDLE scn, void *status) override {
    load_lines(bus(), scn, status, Bus::kScenarioKeys);
  }
  void clbkAfterCreation() override {
    startup_refill(*this, bus().tank, Bus::kDesign.airframe.tank_mass);
  }
  void clbkBeforeStep(double, double, double) override {
    set_stack_mass(*this, Bus::kDesign.payload, bus().configuration);
  }
  void clbkDrawHUD(int, const HUDPAINTSPEC *hps, HDC hdc) override {
    draw_status_block(bus(), *hps, hdc, bus().tank, Bus::kDesign.exhaust_velocity, Bus::kHudRows);
  }

 protected:
  void set_up_carrier() {
    vk::set_up_carrier(*this, Bus::kDesign, bus().tank, bus().thrusters, bus().group_buffer);
  }
  // The post-step's first act: once the craft is released its mesh is removed.
  void remove_payload_mesh() {
    vk::remove_payload_mesh(*this, Bus::kDesign.payload, bus().configuration);
  }
  // Releases the craft unless it is gone already; the bus counts it as gone whatever the host
  // makes of the request.
  void release_payload() { vk::release_payload(*this, Bus::kDesign.payload, bus().configuration); }

 private:
  Bus &bus() { return static_cast<Bus &>(*this); }
};

}  // namespace vk
