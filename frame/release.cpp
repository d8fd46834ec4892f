#include "frame/release.h"

#include <string>

namespace vk {

namespace {
constexpr std::size_t kMaxReleaseName = 255;
}  // namespace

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

  // At most 255 bytes, cut where a character begins: names are UTF-8, and half a character
  // would make the host refuse the name.
  std::string name;
  if (release.fixed_name) {
    name = release.fixed_name;
  } else {
    const char *own = vessel.GetName();
    name = std::string(own ? own : "") + (release.name_suffix ? release.name_suffix : "");
  }
  if (name.size() > kMaxReleaseName) {
    std::size_t cut = kMaxReleaseName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }

  oapiCreateVessel(name.c_str(), release.class_name, status);
}

}  // namespace vk
