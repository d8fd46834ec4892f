// A rocket to stand at a service structure: one tank and one main engine in the main group,
// too weak to lift the rocket, so that it stays on the pad while its engine runs.
#include "frame/module_entry.h"

class pad_rocket : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;

  void clbkClassSetup(FILEHANDLE) override {
    SetEmptyMass(50000);
    SetSize(20);
    SetCOG_elev(10);
    SetPMI({20, 20, 2});
    SetTouchdownPoints({0, -10, 2}, {-2, -10, -1}, {2, -10, -1});
    tank = CreatePropellantResource(20000);
    engine = CreateThruster({0, -10, 0}, {0, 1, 0}, 100000, tank, 3000);
    CreateThrusterGroup(&engine, 1, THGROUP_MAIN);
  }

  PROPELLANT_HANDLE tank;
  THRUSTER_HANDLE engine;
};

VESSELKIT_MODULE(pad_rocket, "Sep 23 2010")
