/*
 * Derives the carrier's empty mass and the payload mesh's removal from the released flag, which a
 * release sets once.
 */
#include "frame/payload.h"

namespace vk {

void set_stack_mass(const VESSEL &carrier, const CarriedPayload &payload, std::int32_t released) {
  carrier.SetEmptyMass(released >= 1 ? payload.carrier_empty_mass : payload.stack_empty_mass);
}

void remove_payload_mesh(const VESSEL &carrier, const CarriedPayload &payload,
                         std::int32_t released) {
  if (released > 0) carrier.DelMesh(payload.mesh);
}

bool release_payload(const VESSEL &carrier, const CarriedPayload &payload, std::int32_t &released) {
  if (released != 0) return false;
  // Set before the host is asked, so a failed creation still counts as released and a second call
  // returns false.
  released = 1;
  release_craft(carrier, payload.release);
  return true;
}

}  // namespace vk
