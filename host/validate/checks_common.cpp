/*
 * Gives the checks their common tools: building a world on the target's roots, probing which keys
 * a class reacts to, and turning diagnostics or a saved vessel into text. Each world is owned by
 * the caller and starts from the target's roots alone, so checks share no state through these
 * helpers.
 */
#include "host/validate/checks.h"

#include <cstdio>

namespace vk::validate {

std::unique_ptr<host::World> make_world(const Context &c, bool journal) {
  host::WorldOptions options;
  options.roots = c.target.roots;
  options.journal = journal;
  return std::make_unique<host::World>(options);
}

std::vector<DWORD> consumed_keys(const Context &c) {
  auto world = make_world(c);
  std::vector<DWORD> keys;
  // Each key gets a new vessel, so that a state changed by one key cannot decide whether the next
  // is consumed. Codes 1 to 255 are tried.
  for (DWORD key = 1; key < 256; ++key) {
    const host::Vessel &v = world->add_vessel("Keys" + std::to_string(key), c.target.class_name);
    if (world->press_key(v, key)) keys.push_back(key);
    world->remove_vessel(v);
  }
  return keys;
}

std::string diagnostics_text(const host::World &world, std::size_t limit) {
  std::string out;
  const auto &all = world.diagnostics();
  // With five diagnostics and a limit of 3 the text is "a; b; c; and 2 more".
  for (std::size_t i = 0; i < all.size() && i < limit; ++i) out += (i ? "; " : "") + all[i].text();
  if (all.size() > limit) out += "; and " + std::to_string(all.size() - limit) + " more";
  return out;
}

Outcome fail_on_diagnostics(const host::World &world, const std::string &situation) {
  if (world.diagnostics().empty()) return Outcome::passed();
  return Outcome::failed(situation + ", the host reported " +
                             std::to_string(world.diagnostics().size()) +
                             " diagnostics: " + diagnostics_text(world),
                         "hand the host only handles, indices and values it gave out or accepts");
}

std::string vessel_text(host::World &world, const host::Vessel &vessel) {
  std::string out;
  for (const std::string &line : world.save_vessel_lines(vessel)) out += line + "\n";
  return out;
}

}  // namespace vk::validate
