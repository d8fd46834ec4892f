// What a world holds: its bodies, its vessels in creation order, the loaded modules, the
// handles given out to modules and the light emitters. Handles and names are found in
// constant time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/physics/body.h"
#include "host/world/handle_table.h"
#include "host/world/hot_block.h"
#include "host/world/slot_store.h"
#include "host/world/vessel_record.h"

namespace vk::host {

class Module;

// What a handle given to a module stands for; small, as a world holds some fifty for each
// vessel.
struct HandleEntry {
  enum Kind : std::uint8_t {
    Propellant,
    Thruster,
    ThrusterGroup,
    Stream,
    Component
  } kind = Propellant;
  int index = 0;
  Vessel *vessel = nullptr;
};
static_assert(sizeof(HandleEntry) <= 16);

class HostLight : public LightEmitter {
 public:
  Vessel *vessel = nullptr;
  int index = 0;
};

class Registry {
 public:
  Registry();
  ~Registry();

  // ---- Bodies, in the order added.
  Body &add_body(std::unique_ptr<Body> body);
  void remove_body(const Body &body);
  const std::vector<std::unique_ptr<Body>> &bodies() const { return bodies_; }
  Body *find_body(std::string_view name) const;
  Body *body(OBJHANDLE h) const;        // null if not a body of this world
  int body_index(const Body *b) const;  // -1 for none

  // ---- Vessels, in creation order. A vessel's record is made here with its name, its handle
  // and its hot block with the state (the block where the record was made); the caller fills
  // in the rest.
  Vessel &add_vessel(const std::string &name);
  void remove_vessel(Vessel &vessel);  // forgets its handles and lights, then frees it
  const std::vector<std::unique_ptr<Vessel>> &vessels() const { return vessels_; }
  Vessel *find_vessel(std::string_view name) const;  // the first created of that name
  // The vessel of that name (the first created), else the body; null for neither. One hash
  // look-up, for the modules that ask for a body by name every frame.
  OBJHANDLE find_object(std::string_view name) const;
  Vessel *vessel(OBJHANDLE h) const;  // null if not a live vessel
  // The look-ups that modules make of every vessel in every frame, read from dense tables
  // without the vessels' records: the handle of the vessel at an index of vessels(), and the
  // state of a live vessel (null if h is none).
  OBJHANDLE vessel_handle(std::size_t index) const { return handles_[index]; }
  // The hot block of the vessel at an index of vessels(), likewise.
  VesselHot *vessel_hot(std::size_t index) const { return hots_[index]; }
  // Calls each(vessel, state) for every live vessel whose state satisfies wanted(state), in
  // the order of their handles' slots: a walk over the states side by side, which reads the
  // record only of the vessels wanted.
  template <class Wanted, class Each>
  void each_state(Wanted &&wanted, Each &&each) {
    for (std::size_t slot = 0; slot < vessel_handles_.slots(); ++slot) {
      if (!vessel_handles_.live(slot)) continue;
      VesselState &s = hot_[slot].state;
      if (wanted(s)) each(*vessel_handles_.at(slot), s);
    }
  }
  const VesselState *state(OBJHANDLE h) const {
    long slot = vessel_handles_.slot(h);
    return slot < 0 ? nullptr : &hot_.at(static_cast<std::size_t>(slot)).state;
  }
  // How many vessels were ever removed: a list of vessels taken before is still all live
  // while this has not changed.
  unsigned long removals() const { return removals_; }

  // ---- Modules, loaded once each, in load order.
  Module *find_module(std::string_view name) const;
  Module &add_module(std::unique_ptr<Module> module);
  const std::vector<std::unique_ptr<Module>> &modules() const { return modules_; }
  void pop_module();  // the last loaded, after its library is closed

  // ---- Handles of a vessel's propellant, thrusters, groups, streams and components.
  template <class H>
  H new_handle(HandleEntry::Kind kind, Vessel &v, int index) {
    return reinterpret_cast<H>(entries_.insert({kind, index, &v}));
  }
  const HandleEntry *lookup(const void *h, HandleEntry::Kind kind) const;

  // ---- Light emitters.
  HostLight &add_light(Vessel &v, int index);
  HostLight *light(const LightEmitter *l) const;  // null if not a live emitter

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class T>
  using NameIndex = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

  // What a name stands for: its vessels in creation order and the first body added of it.
  struct Named {
    std::vector<Vessel *> vessels;
    Body *body = nullptr;
  };
  const Named *named(std::string_view name) const {
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : &it->second;
  }

  std::vector<std::unique_ptr<Body>> bodies_;
  std::vector<std::unique_ptr<Vessel>> vessels_;
  std::vector<OBJHANDLE> handles_;  // of vessels_, index by index
  std::vector<VesselHot *> hots_;   // the same
  SlotStore<VesselHot> hot_;        // by the slot of the vessel's handle
  NameIndex<Named> names_;          // of bodies and vessels, kept as they come and go
  unsigned long removals_ = 0;
  HandleTable<Vessel *, 1> vessel_handles_;
  HandleTable<HandleEntry, 3> entries_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::unordered_map<const LightEmitter *, std::unique_ptr<HostLight>> lights_;
};

}  // namespace vk::host
