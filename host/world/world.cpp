// The world: vessel lifetime, frames, keys and HUD drawing.
#include "host/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/world/world_impl.h"

namespace vk::host {

namespace {
World *current_world = nullptr;
}

World::Impl *current_impl() {
  return current_world ? &current_world->impl() : nullptr;
}

InputError::InputError(std::string file_, int line_, const std::string &message)
    : std::runtime_error(file_ + (line_ > 0 ? ":" + std::to_string(line_) : "") + ": " + message),
      file(std::move(file_)),
      line(line_) {}

std::string number(double value) {
  char buf[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  // Prefer plain decimals over exponents for the magnitudes of a solar system.
  if (std::strchr(buf, 'e') && std::fabs(value) >= 1e-4 && std::fabs(value) < 1e17) {
    char plain[64];
    for (int decimals = 0; decimals <= 17; ++decimals) {
      std::snprintf(plain, sizeof plain, "%.*f", decimals, value);
      if (std::strtod(plain, nullptr) == value) return plain;
    }
  }
  return buf;
}

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  if (std::strcmp(buf, "-0") == 0 || (buf[0] == '-' && std::strtod(buf, nullptr) == 0))
    return buf + 1;  // no negative zero in files
  return buf;
}

// ---------------------------------------------------------------- Impl helpers

void World::Impl::diagnose(const Vessel *v, const std::string &op, const std::string &message) {
  diagnostics.push_back({v ? v->name : std::string(), op, message});
  if (!listeners.empty())
    emit("diagnostic", v, op + ": " + message, {{"op", op}, {"message", message}});
}

void World::Impl::emit(const std::string &type, const Vessel *v, const std::string &detail,
                       std::vector<std::pair<std::string, std::string>> fields) {
  if (listeners.empty()) return;
  Event e{simt, type, v ? v->name : std::string(), detail, std::move(fields)};
  for (auto &l : listeners) l(e);
}

const HandleEntry *World::Impl::lookup(const void *h, HandleEntry::Kind kind) const {
  auto it = handles.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == handles.end() || it->second.kind != kind) return nullptr;
  return &it->second;
}

Body *World::Impl::body(OBJHANDLE h) const {
  for (auto &b : bodies)
    if (b->handle() == h) return b.get();
  return nullptr;
}

Vessel *World::Impl::vessel(OBJHANDLE h) const {
  if (!h || !live_vessels.count(h)) return nullptr;
  return reinterpret_cast<Vessel *>(h);
}

Body *World::Impl::default_ref() const {
  for (auto &b : bodies)
    if (b->name == "Earth") return b.get();
  return bodies.empty() ? nullptr : bodies.front().get();
}

VESSEL2 *World::Impl::object2(Vessel &v) {
  return dynamic_cast<VESSEL2 *>(v.object);
}

void World::Impl::run_callback(Vessel &v, Phase phase, const std::function<void(VESSEL2 &)> &body) {
  VESSEL2 *o = object2(v);
  if (!o) return;
  calls.emplace_back(&v, phase);
  body(*o);
  calls.pop_back();
}

// ---------------------------------------------------------------- lifetime

namespace {
// A name that a scenario's ship line "NAME:CLASS" gives back unchanged.
bool valid_vessel_name(const std::string &name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  for (char c : name)
    if (c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}
}  // namespace

Vessel &World::Impl::make_vessel(const std::string &name, const ClassFile &cls) {
  if (!valid_vessel_name(name))
    throw InputError(cls.path.string(), 0,
                     "invalid vessel name \"" + name +
                         "\" (empty, with ':' or control characters, "
                         "or with blanks at its ends)");
  auto record = std::make_unique<Vessel>();
  Vessel &v = *record;
  v.name = name;
  v.class_name = cls.class_name;
  v.first_frame = in_frame ? frame + 1 : frame;
  v.state.ref = default_ref();
  if (v.state.ref) v.state.rpos = {v.state.ref->radius + 1e6, 0, 0};
  v.module = cls.module.empty() ? nullptr : load_module(cls.module);
  live_vessels.insert(v.handle());
  vessels.push_back(std::move(record));
  last_animation_states.emplace_back();

  if (v.module) {
    v.object = v.module->ovcInit(v.handle(), options.flight_model);
    if (options.journal) v.journal.add({"ovcInit", {std::int64_t{options.flight_model}}, simt});
  } else {
    v.object = make_plain_vessel(v, cls);
  }
  if (!v.object || v.object->GetHandle() != v.handle() || !object2(v)) {
    std::string why = !v.object ? "ovcInit returned no vessel"
                                : "the vessel object does not derive from VESSEL2 for this handle";
    if (v.object && v.module) v.module->ovcExit(v.object);
    v.object = nullptr;
    live_vessels.erase(v.handle());
    vessels.pop_back();
    last_animation_states.pop_back();
    throw InputError(cls.path.string(), 0, why);
  }
  run_callback(v, Phase::ClassSetup, [&](VESSEL2 &o) {
    if (options.journal) v.journal.add({"clbkClassSetup", {}, simt});
    o.clbkClassSetup(reinterpret_cast<FILEHANDLE>(const_cast<ClassFile *>(&cls)));
  });
  for (const AnimationComponent &c : v.components) check_component(v, c);
  emit("created", &v, "created (" + v.class_name + ")", {{"class", v.class_name}});
  return v;
}

void World::Impl::check_component(Vessel &v, const AnimationComponent &c) {
  const char *op = "AddAnimationComponent";
  if (c.mesh >= v.meshes.size())
    return diagnose(&v, op, "mesh " + std::to_string(c.mesh) + " does not exist");
  const Mesh &mesh = v.meshes[c.mesh];
  for (UINT g : c.groups)
    if (mesh.found && g >= mesh.groups.size())
      diagnose(&v, op,
               "mesh " + std::to_string(c.mesh) + " (\"" + mesh.name + "\") has no group " +
                   std::to_string(g));
}

void World::Impl::after_creation(Vessel &v) {
  if (!focus && v.setup.focus_enabled) focus = &v;
  run_callback(v, Phase::AfterCreation, [&](VESSEL2 &o) {
    if (options.journal) v.journal.add({"clbkAfterCreation", {}, simt});
    o.clbkAfterCreation();
  });
}

void World::Impl::forget_handles(Vessel &v) {
  for (auto it = handles.begin(); it != handles.end();)
    it = it->second.vessel == &v ? handles.erase(it) : std::next(it);
  lights.erase(std::remove_if(lights.begin(), lights.end(),
                              [&](const std::unique_ptr<HostLight> &l) { return l->vessel == &v; }),
               lights.end());
}

void World::Impl::destroy(Vessel &v) {
  if (v.object) {
    if (options.journal) v.journal.add({"ovcExit", {}, simt});
    if (v.module)
      v.module->ovcExit(v.object);
    else
      delete v.object;
    v.object = nullptr;
  }
  forget_handles(v);
  live_vessels.erase(v.handle());
  if (focus == &v) focus = nullptr;
  for (std::size_t i = 0; i < vessels.size(); ++i)
    if (vessels[i].get() == &v) {
      vessels.erase(vessels.begin() + static_cast<long>(i));
      last_animation_states.erase(last_animation_states.begin() + static_cast<long>(i));
      break;
    }
}

// ---------------------------------------------------------------- World

World::World(WorldOptions options) : impl_(std::make_unique<Impl>()) {
  if (current_world) throw std::logic_error("only one host world may exist at a time");
  impl_->self = this;
  impl_->options = std::move(options);
  if (impl_->options.roots.empty()) impl_->options.roots = default_roots();
  current_world = this;
  try {
    load_solar_system(*impl_);
  } catch (...) {
    current_world = nullptr;
    throw;
  }
  impl_->update_bodies();
}

World::~World() {
  while (!impl_->vessels.empty()) impl_->destroy(*impl_->vessels.back());
  impl_->unload_modules();
  current_world = nullptr;
}

World *World::current() {
  return current_world;
}

Vessel &World::add_vessel(const std::string &name, const std::string &class_name,
                          const std::vector<std::string> &lines) {
  ClassFile cls = impl_->read_class_file(class_name);
  Vessel &v = impl_->make_vessel(name, cls);
  v.from_scenario = true;
  std::vector<std::pair<int, std::string>> numbered;
  for (std::size_t i = 0; i < lines.size(); ++i)
    numbered.emplace_back(static_cast<int>(i + 1), lines[i]);
  try {
    impl_->load_vessel_block(v, "<lines of " + name + ">", numbered);
  } catch (...) {
    impl_->destroy(v);
    throw;
  }
  impl_->after_creation(v);
  return v;
}

Vessel *World::create_vessel(const std::string &name, const std::string &class_name,
                             const VESSELSTATUS &status) {
  ClassFile cls = impl_->read_class_file(class_name);
  Vessel &v = impl_->make_vessel(name, cls);
  impl_->apply_status(v, status);
  impl_->after_creation(v);
  return &v;
}

void World::remove_vessel(Vessel &vessel) {
  impl_->destroy(vessel);
}

Vessel *World::find_vessel(std::string_view name) const {
  for (auto &v : impl_->vessels)
    if (v->name == name) return v.get();
  return nullptr;
}

Vessel &World::vessel(std::string_view name) const {
  Vessel *v = find_vessel(name);
  if (!v) throw std::out_of_range("no vessel named " + std::string(name));
  return *v;
}

std::vector<Vessel *> World::vessels() const {
  std::vector<Vessel *> out;
  for (auto &v : impl_->vessels) out.push_back(v.get());
  return out;
}

Vessel *World::vessel_from_handle(OBJHANDLE h) const {
  return impl_->vessel(h);
}
Vessel *World::focus() const {
  return impl_->focus;
}
void World::set_focus(Vessel &vessel) {
  impl_->focus = &vessel;
}

Body *World::find_body(std::string_view name) const {
  for (auto &b : impl_->bodies)
    if (b->name == name) return b.get();
  return nullptr;
}

Body &World::add_body(Body body) {
  impl_->bodies.push_back(std::make_unique<Body>(std::move(body)));
  impl_->update_bodies();
  return *impl_->bodies.back();
}

void World::remove_body(std::string_view name) {
  auto &bs = impl_->bodies;
  for (std::size_t i = 0; i < bs.size(); ++i) {
    if (bs[i]->name != name) continue;
    Body *b = bs[i].get();
    for (auto &v : impl_->vessels)
      if (v->state.ref == b) {  // keep the vessel where it is, now without a reference
        v->state.rpos = v->global_pos();
        v->state.rvel = v->global_vel();
        v->state.ref = nullptr;
        v->state.landed = false;
      }
    bs.erase(bs.begin() + static_cast<long>(i));
    return;
  }
}

std::vector<Body *> World::bodies() const {
  std::vector<Body *> out;
  for (auto &b : impl_->bodies) out.push_back(b.get());
  return out;
}

Body *World::body_from_handle(OBJHANDLE h) const {
  return impl_->body(h);
}

void World::place_landed(Vessel &vessel, Body &body, double longitude, double latitude,
                         double heading) {
  impl_->set_landed(vessel, body, longitude, latitude, heading);
}

void World::place_flying(Vessel &vessel, Body &ref, VECTOR3 rpos, VECTOR3 rvel, VECTOR3 arot,
                         VECTOR3 vrot) {
  impl_->set_flying(vessel, &ref, rpos, rvel, rotation_from_euler(arot), vrot);
}

void World::step(double frame_length) {
  Impl &w = *impl_;
  double dt = frame_length * w.warp;
  double mjd0 = mjd();
  // Vessels created during this frame join from the next one.
  std::vector<Vessel *> &active = w.stepping;
  active.clear();
  for (auto &v : w.vessels)
    if (v->first_frame <= w.frame) active.push_back(v.get());
  w.in_frame = true;
  for (Vessel *v : active) {
    if (!w.live_vessels.count(v->handle())) continue;
    w.run_callback(*v, Phase::BeforeStep, [&](VESSEL2 &o) {
      if (w.options.journal) v->journal.add({"clbkBeforeStep", {w.simt, dt, mjd0}, w.simt});
      o.clbkBeforeStep(w.simt, dt, mjd0);
    });
  }
  w.advance(dt);
  double mjd1 = mjd();
  for (Vessel *v : active) {
    if (!w.live_vessels.count(v->handle())) continue;
    w.run_callback(*v, Phase::PostStep, [&](VESSEL2 &o) {
      if (w.options.journal) v->journal.add({"clbkPostStep", {w.simt, dt, mjd1}, w.simt});
      o.clbkPostStep(w.simt, dt, mjd1);
    });
  }
  w.in_frame = false;
  ++w.frame;
  w.report_changes();
}

void World::run_until(double sim_time, double frame_length) {
  while (impl_->simt < sim_time - 1e-9) step(frame_length);
}

double World::sim_time() const {
  return impl_->simt;
}
double World::mjd() const {
  return impl_->options.start_mjd + impl_->simt / 86400.0;
}
long World::frame() const {
  return impl_->frame;
}
double World::time_acceleration() const {
  return impl_->warp;
}
void World::set_time_acceleration(double warp) {
  if (!(warp > 0) || !std::isfinite(warp)) {
    impl_->diagnose(nullptr, "set_time_acceleration", "time acceleration must be positive");
    return;
  }
  impl_->warp = warp;
}
int World::flight_model() const {
  return impl_->options.flight_model;
}

int World::key_event(Vessel &vessel, DWORD key, bool down, KeyMods mods) {
  char kstate[256] = {};
  if (mods.shift) kstate[OAPI_KEY_LSHIFT] = static_cast<char>(0x80);
  if (mods.right_shift) kstate[OAPI_KEY_RSHIFT] = static_cast<char>(0x80);
  if (mods.control) kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
  if (down && key < 256) kstate[key] = static_cast<char>(0x80);
  int used = 0;
  impl_->run_callback(vessel, Phase::Key, [&](VESSEL2 &o) {
    if (impl_->options.journal)
      vessel.journal.add({"clbkConsumeBufferedKey",
                          {std::int64_t{key}, std::int64_t{down}, std::int64_t{mods.shift},
                           std::int64_t{mods.right_shift}, std::int64_t{mods.control}},
                          impl_->simt});
    used = o.clbkConsumeBufferedKey(key, down, kstate);
  });
  impl_->emit("key", &vessel, std::string(used ? "consumed" : "not consumed"),
              {{"key", std::to_string(key)},
               {"down", down ? "true" : "false"},
               {"shift", mods.shift ? "true" : "false"},
               {"right_shift", mods.right_shift ? "true" : "false"},
               {"control", mods.control ? "true" : "false"},
               {"consumed", used ? "true" : "false"}});
  return used;
}

std::vector<HudText> World::draw_hud(Vessel &vessel, int width, int height) {
  HUDPAINTSPEC hps{width, height, width / 2, height / 2, height / 1024.0, height / 64};
  HudCanvas canvas;
  impl_->canvas = &canvas;
  impl_->run_callback(vessel, Phase::Hud, [&](VESSEL2 &o) {
    if (impl_->options.journal)
      vessel.journal.add({"clbkDrawHUD", {std::int64_t{width}, std::int64_t{height}}, impl_->simt});
    o.clbkDrawHUD(0, &hps, reinterpret_cast<HDC>(&canvas));
  });
  impl_->canvas = nullptr;
  return canvas.texts;
}

const std::vector<Diagnostic> &World::diagnostics() const {
  return impl_->diagnostics;
}
void World::clear_diagnostics() {
  impl_->diagnostics.clear();
}
Journal &World::journal() {
  return impl_->journal;
}
bool World::journaling() const {
  return impl_->options.journal;
}
int World::date2int_calls() const {
  return impl_->date2int_calls;
}

std::vector<const Module *> World::modules() const {
  std::vector<const Module *> out;
  for (auto &m : impl_->modules) out.push_back(m.get());
  return out;
}

void World::on_event(std::function<void(const Event &)> listener) {
  impl_->listeners.push_back(std::move(listener));
}

std::vector<std::string> World::save_vessel_lines(Vessel &vessel) {
  return impl_->save_lines(vessel);
}

}  // namespace vk::host
