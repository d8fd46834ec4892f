// The world: vessel lifetime, frames, keys and HUD drawing.
#include "host/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/base/utf8.h"
#include "host/platform/platform.h"
#include "host/world/journaling.h"

namespace vk::host {

namespace {
// Non-null while a World lives; this is what holds the process to one world at a time. The
// constructor sets it and the destructor clears it, always together with detail::current.
World *current_world = nullptr;
}

namespace detail {
World::Impl *current = nullptr;
}

// Null until set from elsewhere; while it is null, make_vessel refuses a class that names no
// module.
PlainVesselMaker plain_vessel_maker = nullptr;

World::Impl::Impl(World &self_, WorldOptions options_) : self(self_), options(std::move(options_)) {
  clock.start_mjd = options.start_mjd;
}

// Falls back to the first body of the registry when there is no Earth, and to null in a world
// without bodies, so callers must test the result.
Body *World::Impl::default_ref() const {
  if (Body *earth = registry.find_body("Earth")) return earth;
  return registry.bodies().empty() ? nullptr : registry.bodies().front().get();
}

// ---------------------------------------------------------------- lifetime

// A name that a scenario's ship line "NAME:CLASS" gives back unchanged, and that every output
// can hold.
std::string vessel_name_problem(const std::string &name) {
  // The length is in bytes, not characters, and the message quotes only the first 24 of them, so
  // that an overlong name does not flood it.
  if (name.size() > kMaxVesselName)
    return "a vessel name of " + std::to_string(name.size()) + " bytes (\"" + name.substr(0, 24) +
           "...\"); a name is at most " + std::to_string(kMaxVesselName) + " bytes";
  // Steps from character to character; a length of 0 marks a byte that starts no valid sequence.
  // Everything before i has passed by then, so the message can quote it as text.
  for (std::size_t i = 0; i < name.size();) {
    std::size_t len = utf8_length(name, i);
    if (len == 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(name[i]));
      return "the vessel name \"" + name.substr(0, i) + "...\" holds a byte that is not UTF-8 (" +
             byte + ", byte " + std::to_string(i + 1) + " of the name): names are written as UTF-8";
    }
    i += len;
  }
  bool control = false;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
  // non-ASCII name would count as holding control characters.
  for (char c : name) control = control || c == ':' || static_cast<unsigned char>(c) < 0x20;
  // The empty test must come first: front() and back() are undefined on an empty string.
  if (name.empty() || name.front() == ' ' || name.back() == ' ' || control)
    return "invalid vessel name \"" + name +
           "\" (empty, with ':' or control characters, or with blanks at its ends)";
  return "";
}

// The name, the module and the touchdown limit are checked before the registry gets the vessel, so
// a failure there needs no undoing. From add_vessel to the check of the returned object, each
// throw written here removes the vessel first. The caller still has to load its state and call
// after_creation.
Vessel &World::Impl::make_vessel(const std::string &name, const ClassFile &cls) {
  if (std::string problem = vessel_name_problem(name); !problem.empty())
    throw InputError(cls.path.string(), 0, problem);
  // A look-up by a body's name always finds the body.
  if (registry.find_body(name))
    throw InputError(cls.path.string(), 0,
                     "a vessel may not take the name of the body \"" + name + "\"");
  Module *module = cls.module.empty() ? nullptr : load_module(cls.module);
  const double touchdown_limit = cls.number("MaxTouchdownSpeed", Vessel::kDefaultTouchdownLimit);
  // Written as a negation so that NaN is refused too. The default of 10 passes, so a value that
  // fails came from the class file, whose line the message gives.
  if (!(touchdown_limit > 0))
    throw InputError(cls.path.string(), cls.find("MaxTouchdownSpeed")->line,
                     "MaxTouchdownSpeed must be a positive speed in m/s");
  Vessel &v = registry.add_vessel(name);
  v.class_name = cls.class_name;
  v.touchdown_limit = touchdown_limit;
  v.first_frame = clock.joining_frame();
  v.state().ref = default_ref();
  // A provisional place 1000 km above the surface on the global x axis: for a radius of 6371000 m,
  // x is 7371000. A scenario block or a status given later may replace it.
  if (v.state().ref) v.state().rpos = {v.state().ref->radius + 1e6, 0, 0};
  v.module = module;

  if (v.module) {
    // The vessel is registered before its object is made because ovcInit needs the handle, which
    // the object must then report as its own.
    v.object = v.module->ovcInit(v.handle(), options.flight_model);
    record(*this, v.journal, "ovcInit", options.flight_model);
  } else {
    if (!plain_vessel_maker) {
      registry.remove_vessel(v);
      throw InputError(
          cls.path.string(), 0,
          "the class names no module (Module = NAME), and this host has no module-less classes");
    }
    try {
      v.object = plain_vessel_maker(v, cls, options.flight_model);
    } catch (...) {  // a class file it cannot be built from leaves no vessel
      registry.remove_vessel(v);
      throw;
    }
  }
  v.callbacks = dynamic_cast<VESSEL2 *>(v.object);
  if (!v.object || v.object->GetHandle() != v.handle() || !v.callbacks) {
    std::string why = !v.object ? "ovcInit returned no vessel"
                                : "the vessel object does not derive from VESSEL2 for this handle";
    // An object the module made goes back through ovcExit, as in destroy, before the record it was
    // made for disappears.
    if (v.object && v.module) v.module->ovcExit(v.object);
    registry.remove_vessel(v);
    throw InputError(cls.path.string(), 0, why);
  }
  // Room for as many entries as the last vessel of this class ended its set-up with, so that the
  // lists need not grow step by step. The first vessel of a class finds no entry and grows its
  // lists as usual.
  auto sizes = setup_sizes.find(&cls);
  if (sizes != setup_sizes.end()) {
    const SetupSizes &n = sizes->second;
    v.meshes.reserve(n.meshes);
    v.propellants.reserve(n.propellants);
    v.thrusters.reserve(n.thrusters);
    v.groups.reserve(n.groups);
    v.streams.reserve(n.streams);
    v.lights.reserve(n.lights);
    v.animations.reserve(n.animations);
    v.components.reserve(n.components);
  }
  run_callback(*this, v, Phase::ClassSetup, {}, "clbkClassSetup", [&](VESSEL2 &o) {
    o.clbkClassSetup(reinterpret_cast<FILEHANDLE>(const_cast<ClassFile *>(&cls)));
  });
  // Checked only once the set-up is over, when all its meshes are there, so a component added
  // ahead of its mesh is not reported here.
  for (const AnimationComponent &c : v.components) check_component(v, c);
  // What the class set up stays: keep no spare capacity in a world of many vessels.
  v.meshes.shrink_to_fit();
  v.propellants.shrink_to_fit();
  v.thrusters.shrink_to_fit();
  v.groups.shrink_to_fit();
  v.streams.shrink_to_fit();
  v.lights.shrink_to_fit();
  v.animations.shrink_to_fit();
  v.components.shrink_to_fit();
  // Must follow the shrinking: the hot block keeps raw pointers into the propellant and thruster
  // lists, and shrink_to_fit may move their storage.
  v.refresh_hot();
  // Also what ends the set-up for the airframe: airframe_changed does nothing while the hot block
  // has none, and from here on gives the vessel its own copy.
  v.share_airframe(airframes.get(v.airframe()));
  setup_sizes[&cls] = {v.meshes.size(),     v.propellants.size(), v.thrusters.size(),
                       v.groups.size(),     v.streams.size(),     v.lights.size(),
                       v.animations.size(), v.components.size()};
  return v;
}

// Reports through diagnose and lets the vessel stand. A missing mesh ends the check, as there are
// no groups to compare with.
void World::Impl::check_component(Vessel &v, const AnimationComponent &c) {
  const char *op = "AddAnimationComponent";
  if (c.mesh >= v.meshes.size())
    return diagnose(&v, op, "mesh " + std::to_string(c.mesh) + " does not exist");
  const Mesh &mesh = v.meshes[c.mesh];
  // Groups count from 0: with 3 groups, 2 passes and 3 is reported. A mesh whose file was not read
  // has size 0, so without the test of found every group would be reported.
  for (UINT g : c.groups)
    if (mesh.found && g >= mesh.groups.size())
      diagnose(&v, op,
               "mesh " + std::to_string(c.mesh) + " (\"" + mesh.name + "\") has no group " +
                   std::to_string(g));
}

// The event goes out before the callback runs, so whatever the callback emits follows "created" in
// the log. With no focus set, the first vessel that allows it takes the focus, already before its
// callback.
void World::Impl::after_creation(Vessel &v) {
  // Reported once the vessel has its state; "by" names the vessel that released it.
  EventOf<"created"> created("created (" + v.class_name + ")");
  created.text("class", v.class_name);
  if (context.caller()) created.text("by", context.caller()->name);
  events.emit(&v, created);
  if (!focus && v.setup.focus_enabled) focus = &v;
  run_callback(*this, v, Phase::AfterCreation, {}, "clbkAfterCreation",
               [&](VESSEL2 &o) { o.clbkAfterCreation(); });
}

// The object goes first, while its record and handle still exist, and the record last; callers
// must not use v afterwards.
void World::Impl::destroy(Vessel &v) {
  if (v.object) {
    record(*this, v.journal, "ovcExit");
    // Whoever made the object frees it: the module through ovcExit, the host with delete for a
    // module-less class.
    if (v.module)
      v.module->ovcExit(v.object);
    else
      delete v.object;
    v.object = nullptr;
    v.callbacks = nullptr;
  }
  // The focus is not handed on: it stays null until set_focus, or until after_creation meets a
  // vessel that allows it.
  if (focus == &v) focus = nullptr;
  registry.remove_vessel(v);
}

// ---------------------------------------------------------------- World

namespace {
WorldOptions with_roots(WorldOptions options) {
  if (options.roots.empty()) options.roots = default_roots();
  return options;
}
}  // namespace

World::World(WorldOptions options) {
  if (current_world) throw std::logic_error("only one host world may exist at a time");
  impl_ = std::make_unique<Impl>(*this, with_roots(std::move(options)));
  // Both pointers are set before the solar system loads. If that throws, the destructor will not
  // run for a half-built World, so the catch has to clear them, or no later world could be made.
  current_world = this;
  detail::current = impl_.get();
  try {
    load_solar_system(*impl_);
  } catch (...) {
    current_world = nullptr;
    detail::current = nullptr;
    throw;
  }
  impl_->update_bodies();
}

// Vessels go newest first, then the modules, whose code must still be loaded for ovcExit. The
// global pointers are cleared last, so they stay valid through all of it.
World::~World() {
  while (!impl_->registry.vessels().empty()) impl_->destroy(*impl_->registry.vessels().back());
  impl_->unload_modules();
  current_world = nullptr;
  detail::current = nullptr;
}

const Vessel &World::add_vessel(const std::string &name, const std::string &class_name,
                                const std::vector<std::string> &lines) {
  const ClassFile &cls = impl_->class_file(class_name);
  Vessel &v = impl_->make_vessel(name, cls);
  v.from_scenario = true;
  std::vector<std::pair<int, std::string>> numbered;
  for (std::size_t i = 0; i < lines.size(); ++i)
    numbered.emplace_back(static_cast<int>(i + 1), lines[i]);
  // A block that fails to load leaves no half-set vessel behind, and no "created" event has gone
  // out for it.
  try {
    impl_->load_vessel_block(v, "<lines of " + name + ">", numbered);
  } catch (...) {
    impl_->destroy(v);
    throw;
  }
  impl_->after_creation(v);
  return v;
}

const Vessel *World::create_vessel(const std::string &name, const std::string &class_name,
                                   const VESSELSTATUS &status) {
  const ClassFile &cls = impl_->class_file(class_name);
  // A craft whose name a vessel or a body has already takes the first free "NAME-2",
  // "NAME-3", ..., so that every vessel's name stays its own and a save loads again.
  std::string given = name;
  // With "Probe" and "Probe-2" taken, k = 2 gives "Probe-2", which is taken too, and k = 3 gives
  // "Probe-3", which ends the loop.
  for (int k = 2; impl_->registry.find_vessel(given) || impl_->registry.find_body(given); ++k)
    given = name + "-" + std::to_string(k);
  // Checked after the suffix is added, since "-2" can push a name of just the permitted length
  // over the limit.
  if (std::string problem = vessel_name_problem(given); !problem.empty())
    throw InputError("", 0, problem);
  Vessel &v = impl_->make_vessel(given, cls);
  if (given != name)
    impl_->events.emit(&v, EventOf<"renamed">("named " + given + ": \"" + name + "\" is taken")
                               .text("requested", name));
  impl_->apply_status(v, status);
  impl_->after_creation(v);
  return &v;
}

// The way from the const records handed out to one that may be changed: looked up by handle
// instead of casting const away, and refused unless the registry's record is the very same object.
Vessel &World::Impl::writable(const Vessel &v) const {
  Vessel *own = registry.vessel(v.handle());
  if (own != &v) throw std::invalid_argument("no live vessel of this world: " + v.name);
  return *own;
}

void World::remove_vessel(const Vessel &vessel) {
  impl_->destroy(impl_->writable(vessel));
}

const Vessel *World::find_vessel(std::string_view name) const {
  return impl_->registry.find_vessel(name);
}

const Vessel &World::vessel(std::string_view name) const {
  const Vessel *v = find_vessel(name);
  if (!v) throw std::out_of_range("no vessel named " + std::string(name));
  return *v;
}

// A snapshot in the registry's order; its pointers do not outlive the vessels they name.
std::vector<const Vessel *> World::vessels() const {
  std::vector<const Vessel *> out;
  out.reserve(impl_->registry.vessels().size());
  for (auto &v : impl_->registry.vessels()) out.push_back(v.get());
  return out;
}

const Vessel *World::focus() const {
  return impl_->focus;
}
// Does not look at focus_enabled, which only governs the automatic choice in after_creation.
void World::set_focus(const Vessel &vessel) {
  impl_->focus = &impl_->writable(vessel);
}

void World::set_thruster_group_level(const Vessel &vessel, THGROUP_TYPE type, double level) {
  impl_->writable(vessel).object->SetThrusterGroupLevel(type, level);
}

Body *World::find_body(std::string_view name) const {
  return impl_->registry.find_body(name);
}

Body &World::add_body(Body body) {
  Body &b = impl_->registry.add_body(std::make_unique<Body>(std::move(body)));
  impl_->update_bodies();
  return b;
}

void World::remove_body(std::string_view name) {
  Body *b = impl_->registry.find_body(name);
  if (!b) return;
  for (auto &v : impl_->registry.vessels())
    if (v->state().ref == b) {  // keep the vessel where it is, now without a reference
      // Position and velocity must both be converted while ref is still set, since global_pos and
      // global_vel add the body's own. A body at x = 1.5e11 and an rpos of 7e6 give 150007000000,
      // which without a reference is read as global.
      v->state().rpos = v->global_pos();
      v->state().rvel = v->global_vel();
      v->state().ref = nullptr;
      v->state().landed = false;
    }
  impl_->registry.remove_body(*b);
}

std::vector<Body *> World::bodies() const {
  std::vector<Body *> out;
  for (auto &b : impl_->registry.bodies()) out.push_back(b.get());
  return out;
}

void World::place_landed(const Vessel &vessel, Body &body, double longitude, double latitude,
                         double heading) {
  set_landed(impl_->writable(vessel), body, longitude, latitude, heading);
}

// arot holds Euler angles, turned into a matrix here; vrot is in the vessel frame.
void World::place_flying(const Vessel &vessel, Body &ref, VECTOR3 rpos, VECTOR3 rvel, VECTOR3 arot,
                         VECTOR3 vrot) {
  set_flying(impl_->writable(vessel), &ref, rpos, rvel, rotation_from_euler(arot), vrot);
}

// The warp stretches the frame instead of adding frames: 0.1 s at warp 10 is one step of 1 s.
void World::step(double frame_length) {
  step_frame(frame_length * impl_->clock.warp,
             impl_->clock.simt + frame_length * impl_->clock.warp);
}

// Ignores the warp, and hands on sim_time itself as the end, so that no rounding of simt + dt
// comes in.
void World::step_until(double sim_time) {
  step_frame(sim_time - impl_->clock.simt, sim_time);
}

void World::step_frame(double dt, double end) {
  Impl &w = *impl_;
  const Registry &reg = w.registry;
  double simt0 = w.clock.simt, mjd0 = mjd();
  // Vessels created during the last frame join from this one. They are the newest: the
  // vessels of the frame are all but those at the end that joined later.
  const auto &all = reg.vessels();
  // Relies on the registry keeping vessels in creation order. With five vessels in frame 7, the
  // last two having first_frame 8, joined ends at 3.
  std::size_t joined = all.size();
  while (joined > 0 && all[joined - 1]->first_frame > w.clock.frame) --joined;
  // The frame's list is fixed before any callback runs: a vessel created by one lengthens the
  // registry's list but not this one.
  w.stepping.clear();
  for (std::size_t i = 0; i < joined; ++i)
    w.stepping.push_back({reg.vessel_handle(i), all[i].get(), reg.vessel_hot(i)});
  w.clock.in_frame = true;
  // Every vessel's callback runs before the world moves, so all of them see the same time and none
  // sees another already advanced.
  w.each_stepping([&](Vessel &v) {
    run_callback(
        w, v, Phase::BeforeStep, {}, "clbkBeforeStep",
        [&](VESSEL2 &o) { o.clbkBeforeStep(simt0, dt, mjd0); }, simt0, dt, mjd0);
  });
  w.advance(dt, end);
  // Read again because advance has moved the clock; the callbacks after the step get the new time
  // with the same dt.
  double simt1 = w.clock.simt, mjd1 = mjd();
  w.each_stepping([&](Vessel &v) {
    run_callback(
        w, v, Phase::PostStep, {}, "clbkPostStep",
        [&](VESSEL2 &o) { o.clbkPostStep(simt1, dt, mjd1); }, simt1, dt, mjd1);
  });
  w.clock.in_frame = false;
  ++w.clock.frame;
  // Given the registry's whole list, thus also vessels created during this frame that were not
  // stepped.
  w.events.report_changes(reg.vessels());
}

// Ten steps of 0.1 add up to 0.9999999999999999, so without the tolerance a run to 1 would take an
// eleventh. The last step is not shortened: at warp 1, steps of 0.3 towards 1 end at 1.2.
// frame_length must be positive, or the loop does not end.
void World::run_until(double sim_time, double frame_length) {
  while (impl_->clock.simt < sim_time - 1e-9) step(frame_length);
}

double World::sim_time() const {
  return impl_->clock.simt;
}
double World::mjd() const {
  return impl_->clock.mjd();
}
long World::frame() const {
  return impl_->clock.frame;
}
double World::time_acceleration() const {
  return impl_->clock.warp;
}
void World::set_time_acceleration(double warp) {
  // The negated test catches NaN, the second one infinity. A refused value is diagnosed and the
  // old warp stays.
  if (!(warp > 0) || !std::isfinite(warp)) {
    impl_->diagnose(nullptr, "set_time_acceleration", "time acceleration must be positive");
    return;
  }
  impl_->clock.warp = warp;
}

int World::key_event(const Vessel &key_vessel, DWORD key, bool down, KeyMods mods) {
  Vessel &vessel = impl_->writable(key_vessel);
  char kstate[256] = {};
  // The high bit marks a key as held. The plain shift and control flags stand for the left-hand
  // keys.
  if (mods.shift) kstate[OAPI_KEY_LSHIFT] = static_cast<char>(0x80);
  if (mods.right_shift) kstate[OAPI_KEY_RSHIFT] = static_cast<char>(0x80);
  if (mods.control) kstate[OAPI_KEY_LCONTROL] = static_cast<char>(0x80);
  // The test against 256 keeps the write inside the array; the callback still gets a larger key
  // code as it is. A release leaves the key's entry at 0.
  if (down && key < 256) kstate[key] = static_cast<char>(0x80);
  int used = 0;
  // New vessels are added at the end of the list, so those from this index on, after the callback,
  // are the ones it released.
  const std::size_t before = impl_->registry.vessels().size();
  run_callback(
      *impl_, vessel, Phase::Key, {}, "clbkConsumeBufferedKey",
      [&](VESSEL2 &o) { used = o.clbkConsumeBufferedKey(key, down, kstate); }, key, down,
      mods.shift, mods.right_shift, mods.control);
  // What the key did at once: the craft it released (the rest shows in the next frames).
  std::string released;
  const auto &vessels = impl_->registry.vessels();
  for (std::size_t i = before; i < vessels.size(); ++i)
    released += (released.empty() ? "" : ", ") + vessels[i]->name;
  EventOf<"key"> event(std::string(used ? "consumed" : "not consumed") +
                       (released.empty() ? "" : ": released " + released));
  event.integer("key", key)
      .flag("down", down)
      .flag("shift", mods.shift)
      .flag("right_shift", mods.right_shift)
      .flag("control", mods.control)
      .flag("consumed", used);
  if (!released.empty()) event.text("released", released);
  impl_->events.emit(&vessel, event);
  return used;
}

std::vector<HudText> World::draw_hud(const Vessel &hud_vessel, int width, int height,
                                     std::vector<std::uint32_t> *pixels) {
  Vessel &vessel = impl_->writable(hud_vessel);
  // The fifth value is a fraction, the sixth a whole number: a height of 768 gives 0.75 and 12,
  // with the centre at half the width and height.
  HUDPAINTSPEC hps{width, height, width / 2, height / 2, height / 1024.0, height / 64};
  platform::HudSurface surface(width, height);
  // Reaches the callback's context together with the surface's handle; the texts it has gathered
  // are the result, while the pixels are copied out only if asked for.
  HudCanvas canvas;
  canvas.dc = surface.handle();
  run_callback(
      *impl_, vessel, Phase::Hud, {.canvas = &canvas}, "clbkDrawHUD",
      [&](VESSEL2 &o) { o.clbkDrawHUD(0, &hps, static_cast<HDC>(surface.handle())); }, width,
      height);
  if (pixels) *pixels = surface.pixels();
  return canvas.texts;
}

const std::vector<Diagnostic> &World::diagnostics() const {
  return impl_->diagnostics.all();
}
void World::clear_diagnostics() {
  impl_->diagnostics.clear();
}
Journal &World::journal() {
  return impl_->journal;
}
int World::date2int_calls() const {
  return impl_->date2int_calls;
}

std::vector<const Module *> World::modules() const {
  std::vector<const Module *> out;
  for (auto &m : impl_->registry.modules()) out.push_back(m.get());
  return out;
}

const Module &World::load_module(const std::string &name) {
  return *impl_->load_module(name);
}

void World::on_event(std::function<void(const Event &)> listener) {
  impl_->events.listen(std::move(listener));
}

// Saving needs the mutable record, so this throws for a vessel that is not this world's.
std::vector<std::string> World::save_vessel_lines(const Vessel &vessel) {
  return impl_->save_lines(impl_->writable(vessel));
}

}  // namespace vk::host
