/*
 * Each object is owned by one container and also entered by plain pointer in indexes beside it, so
 * adding and removing must keep them all in step. A vessel's handle picks the slot of its hot
 * block, and two further lists run parallel to the vessel list. Bodies and vessels of one name
 * share an entry in the name index, which goes when its last user does. Removing a vessel finds
 * the handles and lights to withdraw through the record's own lists, so these must still be
 * complete at that point.
 */
#include "host/world/registry.h"

#include <algorithm>

#include "host/world/world.h"

namespace vk::host {

// Defined here because the header only declares Module, and destroying the pointers to it needs
// the full type.
Registry::Registry() = default;
Registry::~Registry() = default;

// ---------------------------------------------------------------- bodies

Body &Registry::add_body(std::unique_ptr<Body> body) {
  Body &b = *body;
  bodies_.push_back(std::move(body));
  Named &n = names_[b.name];
  if (!n.body) n.body = &b;  // the first of a name is the one found by it
  return b;
}

void Registry::remove_body(const Body &body) {
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](auto &b) { return b.get() == &body; });
  if (it == bodies_.end()) return;
  // A copy, since body is freed by the erase below while its name is still needed. The test of
  // found_by_name comes before the erase for the same reason.
  std::string name = body.name;
  for (auto &b : bodies_)
    if (b->parent == &body) {  // its orbit ends where it is
      b->parent = nullptr;
      b->orbiting = false;
    }
  auto named = names_.find(name);
  const bool found_by_name = named != names_.end() && named->second.body == &body;
  bodies_.erase(it);
  // The name led to an earlier body, so the index does not change.
  if (!found_by_name) return;
  Named &n = named->second;
  n.body = nullptr;
  for (auto &b : bodies_)  // another body of the same name, if any, is now found by it
    if (b->name == name) {
      n.body = b.get();
      break;
    }
  if (!n.body && n.vessels.empty()) names_.erase(named);
}

Body *Registry::find_body(std::string_view name) const {
  const Named *n = named(name);
  return n ? n->body : nullptr;
}

OBJHANDLE Registry::find_object(std::string_view name) const {
  const Named *n = named(name);
  if (!n) return nullptr;
  if (!n->vessels.empty()) return n->vessels.front()->handle();
  return n->body ? n->body->handle() : nullptr;
}

Body *Registry::body(OBJHANDLE h) const {
  for (auto &b : bodies_)
    if (b->handle() == h) return b.get();
  return nullptr;
}

int Registry::body_index(const Body *b) const {
  return index_of(bodies_, b);
}

// ---------------------------------------------------------------- vessels

Vessel &Registry::add_vessel(const std::string &name) {
  // The handle comes first, with no vessel behind it: its slot decides which hot block the record
  // is built on. The table gets the vessel's address once there is one.
  const auto id = reinterpret_cast<OBJHANDLE>(vessel_handles_.insert(nullptr));
  const auto slot = static_cast<std::size_t>(vessel_handles_.slot(id));
  VesselHot &hot = hot_[slot];
  hot = VesselHot{};  // the slot may have held a removed vessel's
  auto vessel = std::make_unique<Vessel>(hot);
  Vessel &v = *vessel;
  *vessel_handles_.find(id) = &v;
  v.id = id;
  v.name = name;
  v.refresh_hot();
  names_[v.name].vessels.push_back(&v);
  vessels_.push_back(std::move(vessel));
  handles_.push_back(id);
  hots_.push_back(&hot);
  return v;
}

void Registry::remove_vessel(Vessel &v) {
  for (const Propellant &p : v.propellants) entries_.erase(p.handle);
  for (const Thruster &t : v.thrusters) entries_.erase(t.handle);
  for (const ThrusterGroup &g : v.groups) entries_.erase(g.handle);
  for (const Stream &s : v.streams) entries_.erase(s.handle);
  for (const ComponentList::Entry &c : v.components.entries()) entries_.erase(c.handle);
  for (const SpotLight &l : v.lights) lights_.erase(l.emitter);
  vessel_handles_.erase(v.id);
  ++removals_;
  auto named = names_.find(v.name);
  if (named != names_.end()) {
    Named &n = named->second;
    // Keeps the order of the rest, so the next vessel created under this name is now the one found
    // by it.
    std::erase(n.vessels, &v);
    if (n.vessels.empty() && !n.body) names_.erase(named);
  }
  // Searched from the end: a world is destroyed newest first.
  for (auto it = vessels_.rbegin(); it != vessels_.rend(); ++it)
    if (it->get() == &v) {
      // A reverse iterator's base() lies one past its element, hence std::next: for the newest of
      // three vessels base() is the end and next(it).base() is index 2. The parallel lists lose
      // the same index, and the record goes last, as that frees v.
      const auto index = std::next(it).base() - vessels_.begin();
      handles_.erase(handles_.begin() + index);
      hots_.erase(hots_.begin() + index);
      vessels_.erase(std::next(it).base());
      return;
    }
}

Vessel *Registry::find_vessel(std::string_view name) const {
  const Named *n = named(name);
  return n && !n->vessels.empty() ? n->vessels.front() : nullptr;
}

Vessel *Registry::vessel(OBJHANDLE h) const {
  Vessel *const *v = vessel_handles_.find(h);
  return v ? *v : nullptr;
}

// ---------------------------------------------------------------- modules

Module *Registry::find_module(std::string_view name) const {
  for (auto &m : modules_)
    if (m->name == name) return m.get();
  return nullptr;
}

Module &Registry::add_module(std::unique_ptr<Module> module) {
  modules_.push_back(std::move(module));
  return *modules_.back();
}

// The list must not be empty. This frees the module's record, so references from add_module() and
// find_module() to it end here.
void Registry::pop_module() {
  modules_.pop_back();
}

// ---------------------------------------------------------------- handles and lights

const HandleEntry *Registry::lookup(const void *h, HandleEntry::Kind kind) const {
  const HandleEntry *e = entries_.find(h);
  // A live handle of another kind gives null too, such as a thruster's handle where a propellant
  // is wanted.
  return e && e->kind == kind ? e : nullptr;
}

HostLight &Registry::add_light(Vessel &v, int index) {
  auto light = std::make_unique<HostLight>();
  light->vessel = &v;
  light->index = index;
  HostLight &l = *light;
  // The key is the light's own address, which stays the same while the map grows.
  lights_.emplace(&l, std::move(light));
  return l;
}

HostLight *Registry::light(const LightEmitter *l) const {
  // The pointer is only hashed and compared, not followed, so it may be one whose light is already
  // gone.
  auto it = lights_.find(l);
  return it == lights_.end() ? nullptr : it->second.get();
}

}  // namespace vk::host
