// Start-up refill: a tank left empty by a craft created during a running simulation.
#pragma once

#include "frame/api/api.h"

namespace vk {
// Below 0.01 kg and past 0.1 s of simulation time, the tank is set to full_mass.
void startup_refill(const VESSEL &vessel, PROPELLANT_HANDLE tank, double full_mass);
}  // namespace vk
