// What an installation holds and what one vessel class hands the host, as JSON and as text.
// The text of `describe` is what the manual's per-vessel pages are made of.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/world/world.h"

namespace vk::host {

using Json = nlohmann::ordered_json;

// The vessel classes (class path, module or module-less, the module's date and version), the
// bodies of the solar system, the demo missions and the scenarios under Scenarios/ with the
// first sentence of their description.
Json list_installation(const WorldOptions &options);
std::string list_text(const Json &list);

// Creates a vessel of the class in a scratch world, flies one frame, and records what its
// module handed over: mass, size, meshes, propellant, thruster groups, animations, lights,
// streams, its HUD rows, the scenario lines it writes; then presses every letter and digit key
// with and without Shift, each in a fresh world, and records the keys it consumes, what each
// set moving within two frames and the craft it releases. Throws InputError for an unknown
// class.
Json describe_class(const WorldOptions &options, const std::string &class_name);
std::string describe_text(const Json &description);

}  // namespace vk::host
