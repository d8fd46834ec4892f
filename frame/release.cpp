#include "frame/release.h"

#include <cstdio>

namespace vk {

void release_craft(const VESSEL &vessel, const ReleaseSpec &spec) {
  VESSELSTATUS status{};
  vessel.GetStatus(status);

  VECTOR3 rpos{0, 0, 0};
  vessel.Local2Rel(spec.offset, rpos);
  status.rpos = rpos;

  VECTOR3 dv{0, 0, 0};
  vessel.GlobalRot(spec.velocity, dv);
  status.rvel.x += dv.x;
  status.rvel.y += dv.y;
  status.rvel.z += dv.z;

  // Orientation, angular velocity, reference body and (unless filled) the propellant level
  // stay the releasing vessel's.
  status.status = 0;
  status.eng_main = 0;
  status.eng_hovr = 0;
  if (spec.fill_propellant) status.fuel = 1.0;

  // snprintf cuts a name too long for the buffer at its end and always terminates it.
  char name[256];
  if (spec.fixed_name) {
    std::snprintf(name, sizeof name, "%s", spec.fixed_name);
  } else {
    const char *own = vessel.GetName();
    std::snprintf(name, sizeof name, "%s%s", own ? own : "",
                  spec.name_suffix ? spec.name_suffix : "");
  }

  oapiCreateVessel(name, spec.class_name, status);
}

}  // namespace vk
