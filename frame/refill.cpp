#include "frame/refill.h"

namespace vk {

void startup_refill(const VESSEL &vessel, PROPELLANT_HANDLE tank, double full_mass) {
  // A tank empty at the start of a simulation was saved empty and stays so; one empty
  // later belongs to a craft created in flight, which starts full.
  if (vessel.GetPropellantMass(tank) < 0.01 && oapiGetSimTime() > 0.1)
    vessel.SetPropellantMass(tank, full_mass);
}

}  // namespace vk
