#include "frame/release.h"

#include <cstdio>

namespace vk {

void release_craft(const VESSEL &vessel, const ReleaseSpec &release) {
  VESSELSTATUS status{};
  vessel.GetStatus(status);

  VECTOR3 rpos{0, 0, 0};
  vessel.Local2Rel(release.offset, rpos);
  status.rpos = rpos;

  VECTOR3 dv{0, 0, 0};
  vessel.GlobalRot(release.velocity, dv);
  status.rvel.x += dv.x;
  status.rvel.y += dv.y;
  status.rvel.z += dv.z;

  // Orientation, angular velocity, reference body and (unless filled) the propellant level
  // stay the releasing vessel's.
  status.status = 0;
  status.eng_main = 0;
  status.eng_hovr = 0;
  if (release.fill_propellant) status.fuel = 1.0;

  // snprintf cuts a name too long for the buffer at its end and always terminates it.
  char name[256];
  if (release.fixed_name) {
    std::snprintf(name, sizeof name, "%s", release.fixed_name);
  } else {
    const char *own = vessel.GetName();
    std::snprintf(name, sizeof name, "%s%s", own ? own : "",
                  release.name_suffix ? release.name_suffix : "");
  }

  oapiCreateVessel(name, release.class_name, status);
}

}  // namespace vk
