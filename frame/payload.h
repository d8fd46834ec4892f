// A craft carried by a vessel until it is released: while carried its mass is part of the
// carrier's empty mass and its mesh is drawn on the carrier; it is released once, and from
// the next frame on the carrier has its own empty mass and the payload's mesh is gone.
// The carrier keeps the released flag (0 carried, 1 released) as its own field.
#pragma once

#include <cstdint>

#include "frame/api/api.h"
#include "frame/release.h"

namespace vk {

struct CarriedPayload {
  UINT mesh;                  // the carrier's mesh that shows the payload
  double carrier_empty_mass;  // kg, once the payload is gone
  double stack_empty_mass;    // kg, while it is carried
  ReleaseSpec release;
};

// The pre-step: the empty mass that goes with the flag.
void set_stack_mass(const VESSEL &carrier, const CarriedPayload &payload, std::int32_t released);

// The post-step: once released, the payload's mesh is removed (again every frame; the host
// answers false for a mesh already gone).
void remove_payload_mesh(const VESSEL &carrier, const CarriedPayload &payload,
                         std::int32_t released);

// Releases the payload unless the flag says it is gone already, and sets the flag; true when
// it released. The host's answer to the release is not checked.
bool release_payload(const VESSEL &carrier, const CarriedPayload &payload, std::int32_t &released);

}  // namespace vk
