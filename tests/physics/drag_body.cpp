// A test body for the flight physics: drag coefficients and cross sections that differ on
// every axis, unequal moments of inertia, a lift function that logs its calls, and one
// thruster at the nose pushing up, off the centre of gravity.
#include "frame/module_entry.h"
#include "tests/physics/lift_log.h"

namespace {

LiftLog lift_log;

double logged_lift(double aoa) {
  if (lift_log.calls++ == 0) lift_log.first_aoa = aoa;
  lift_log.last_aoa = aoa;
  return lift_log.coefficient;
}

class drag_body : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkClassSetup(FILEHANDLE) override {
    SetEmptyMass(20);
    SetSize(1);
    SetCW(0.5, 0.8, 1.0, 1.2);
    SetCrossSections({1.5, 2.0, 2.5});
    SetPMI({2, 3, 4});
    SetRotDrag({0.5, 1.0, 2.0});
    SetLiftCoeffFunc(logged_lift);
    tank = CreatePropellantResource(10);
    nose_thruster = CreateThruster({0, 0, 2}, {0, 1, 0}, 10, tank, 10000);
    CreateThrusterGroup(&nose_thruster, 1, THGROUP_ATT_PITCHUP);
  }

  PROPELLANT_HANDLE tank;
  THRUSTER_HANDLE nose_thruster;
};

}  // namespace

VK_EXPORT LiftLog *drag_body_lift_log() {
  return &lift_log;
}

VESSELKIT_MODULE(drag_body, "Jan 01 2020")
