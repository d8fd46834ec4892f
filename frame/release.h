// Craft release: a new vessel beside the releasing one, from its own state.
#pragma once

#include "frame/api/api.h"

namespace vk {

struct ReleaseSpec {
  const char *class_name;   // the host's configuration path of the class
  const char *fixed_name;   // the new vessel's name, or null for the vessel's name + suffix
  const char *name_suffix;  // used when fixed_name is null
  VECTOR3 offset;           // release point in the releasing vessel's frame (m)
  VECTOR3 velocity;         // added velocity in the releasing vessel's frame (m/s)
  bool fill_propellant;     // set the new vessel's propellant level to full
};

// A name longer than 255 bytes is cut at the last character that fits.
// The host's answer is not checked.
void release_craft(const VESSEL &vessel, const ReleaseSpec &spec);

}  // namespace vk
