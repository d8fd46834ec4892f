// The checks of the validator's table, and what they share: a world for the target class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/validate/validator.h"
#include "host/world/numbers.h"
#include "host/world/world.h"

namespace vk::validate {

// ---- shared by the checks

// A world on the target's installation, with motion on.
std::unique_ptr<host::World> make_world(const Context &c, bool journal = false);

// "op: message" of each diagnostic, at most `limit` of them, joined by "; ".
std::string diagnostics_text(const host::World &world, std::size_t limit = 3);

// An outcome that fails when the world holds diagnostics, naming them and the situation.
Outcome fail_on_diagnostics(const host::World &world, const std::string &situation);

// The vessel's block of scenario lines as one text.
std::string vessel_text(host::World &world, const host::Vessel &vessel);

// The scan codes a fresh vessel of the class consumes: the keys random input favours.
std::vector<DWORD> consumed_keys(const Context &c);

// The name every check gives the vessel it validates.
inline constexpr const char *kSubject = "Subject";

}  // namespace vk::validate
