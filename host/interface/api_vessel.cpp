// The host's definitions of the VESSEL operations and the callbacks' defaults.
#include <cstring>

#include "host/interface/call.h"

using namespace vk::host;

namespace {

// The pointer is dereferenced unchecked, so call this once a world is known to be current: after
// ENTER, or after live_light has returned a light.
World::Impl &W() {
  return *current_impl();
}

// Propellant or thruster of this vessel behind a handle, or -1 with a diagnostic.
int owned(Vessel *v, const void *h, HandleEntry::Kind kind, const char *op) {
  const HandleEntry *e = W().registry.lookup(h, kind);
  // The index is a position in this vessel's own list. A handle of another vessel would pick an
  // unrelated element here, so it is refused like an unknown one.
  if (!e || e->vessel != v) {
    W().diagnose(v, op,
                 std::string(kind == HandleEntry::Propellant ? "propellant" : "thruster") +
                     " handle was not given out to this vessel");
    return -1;
  }
  return e->index;
}

// The bounds themselves pass without a diagnostic. A thruster level of 1.2 within 0 to 1 is
// diagnosed and becomes 1. NaN fails both comparisons and would come through unchanged, so the
// callers test finite first.
double clamp_checked(Vessel *v, const char *op, double x, double lo, double hi, const char *what) {
  if (x < lo || x > hi) {
    W().diagnose(v, op, std::string(what) + " outside " + number(lo) + " to " + number(hi));
    return x < lo ? lo : hi;
  }
  return x;
}

bool safe_mesh_name(const std::string &p) {
  // A mesh name has to be a relative path with forward slashes that does not climb upwards. Two
  // dots are refused wherever they stand, even in a name such as a..b.
  if (p.empty() || p.front() == '/' || p.find("..") != std::string::npos ||
      p.find('\\') != std::string::npos)
    return false;
  return true;
}

}  // namespace

// Opens an operation: declares v for the rest of the method and leaves it when enter gives no
// vessel. The macro is several statements ending in a bare return, which the semicolon at the
// place of use completes, so it must stand as a statement of its own and not as the body of an if.
// __VA_OPT__ drops the comma when there are no arguments to pass.
#define ENTER(op, ...)                                       \
  Vessel *v = enter(handle_, op __VA_OPT__(, ) __VA_ARGS__); \
  if (!v) return
// The form for methods that return a value: result is what the module gets when there is no
// vessel.
#define ENTER_OR(result, op, ...)                            \
  Vessel *v = enter(handle_, op __VA_OPT__(, ) __VA_ARGS__); \
  if (!v) return result

// ---------------------------------------------------------------- construction

VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel) : handle_(hVessel), flight_model_(fmodel) {}
VESSEL::~VESSEL() = default;
VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) {}
VESSEL3::VESSEL3(OBJHANDLE hVessel, int fmodel) : VESSEL2(hVessel, fmodel) {}

// ---------------------------------------------------------------- set-up values

void VESSEL::SetSize(double size) const {
  ENTER("SetSize", size);
  // A value that fails the test leaves the old one in place. The setters below follow the same
  // pattern.
  if (!finite(W(), v, "SetSize", size)) return;
  v->setup.size = size;
  // Called once the field holds its new value; a setter that changes several fields calls it once,
  // after the last.
  v->airframe_changed();
}

void VESSEL::SetEmptyMass(double m) const {
  ENTER("SetEmptyMass", m);
  if (!finite(W(), v, "SetEmptyMass", m)) return;
  // Zero is refused as well as a negative mass, and the mass before stays in force.
  if (m <= 0) return W().diagnose(v, "SetEmptyMass", "empty mass must be positive");
  // The mass goes through the vessel's own method, not straight into setup as the other values do.
  v->set_empty_mass(m);
}

void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const {
  ENTER("SetCW", cw_z_pos, cw_z_neg, cw_x, cw_y);
  if (!finite(W(), v, "SetCW", cw_z_pos, cw_z_neg, cw_x, cw_y)) return;
  // The order in the array is +z, -z, x, y.
  v->setup.cw[0] = cw_z_pos;
  v->setup.cw[1] = cw_z_neg;
  v->setup.cw[2] = cw_x;
  v->setup.cw[3] = cw_y;
  v->airframe_changed();
}

void VESSEL::SetCrossSections(const VECTOR3 &cs) const {
  ENTER("SetCrossSections", cs);
  if (!finite(W(), v, "SetCrossSections", cs)) return;
  v->setup.cross_sections = cs;
  v->airframe_changed();
}

void VESSEL::SetPMI(const VECTOR3 &pmi) const {
  ENTER("SetPMI", pmi);
  if (!finite(W(), v, "SetPMI", pmi)) return;
  // One bad component refuses the whole vector, so the three moments are replaced together or not
  // at all.
  if (pmi.x <= 0 || pmi.y <= 0 || pmi.z <= 0)
    return W().diagnose(v, "SetPMI", "principal moments of inertia must be positive");
  v->setup.pmi = pmi;
  v->airframe_changed();
}

void VESSEL::SetRotDrag(const VECTOR3 &rd) const {
  ENTER("SetRotDrag", rd);
  if (!finite(W(), v, "SetRotDrag", rd)) return;
  v->setup.rot_drag = rd;
  v->airframe_changed();
}

void VESSEL::SetCOG_elev(double h) const {
  ENTER("SetCOG_elev", h);
  if (!finite(W(), v, "SetCOG_elev", h)) return;
  v->setup.cog_elev = h;
  v->airframe_changed();
  // A landed vessel holds a copy of this height in its place record. The copy must be updated
  // before refresh_landed works from it, and without a reference body there is no place to
  // refresh.
  if (v->state().landed && v->state().ref) {
    v->state().place.cog_elev = h;
    refresh_landed(v->state(), false);
  }
}

void VESSEL::SetTouchdownPoints(const VECTOR3 &pt1, const VECTOR3 &pt2, const VECTOR3 &pt3) const {
  ENTER("SetTouchdownPoints", pt1, pt2, pt3);
  if (!finite(W(), v, "SetTouchdownPoints", pt1, pt2, pt3)) return;
  // The three points are stored as a set and replace the earlier three.
  v->setup.touchdown = {pt1, pt2, pt3};
}

void VESSEL::SetCameraOffset(const VECTOR3 &co) const {
  ENTER("SetCameraOffset", co);
  // The offset is stored when it passes the test; otherwise the earlier one stays.
  if (finite(W(), v, "SetCameraOffset", co)) v->setup.camera_offset = co;
}

void VESSEL::SetVisibilityLimit(double vislimit, double spotlimit) const {
  ENTER("SetVisibilityLimit", vislimit, spotlimit);
  if (!finite(W(), v, "SetVisibilityLimit", vislimit, spotlimit)) return;
  v->setup.visibility_limit = vislimit;
  v->setup.spot_limit = spotlimit;
}

void VESSEL::SetEnableFocus(bool enable) const {
  ENTER("SetEnableFocus", enable);
  v->setup.focus_enabled = enable;
}

void VESSEL::SetClipRadius(double rad) const {
  ENTER("SetClipRadius", rad);
  if (finite(W(), v, "SetClipRadius", rad)) v->setup.clip_radius = rad;
}

void VESSEL::SetLiftCoeffFunc(LiftCoeffFunc lcf) const {
  // The function pointer is cast so that it can be passed on as a plain address. Null is not
  // refused.
  ENTER("SetLiftCoeffFunc", reinterpret_cast<const void *>(lcf));
  v->setup.lift = lcf;
  v->airframe_changed();
}

void VESSEL::SetWingAspect(double aspect) const {
  ENTER("SetWingAspect", aspect);
  if (finite(W(), v, "SetWingAspect", aspect)) v->setup.wing_aspect = aspect;
}

void VESSEL::SetWingEffectiveness(double eff) const {
  ENTER("SetWingEffectiveness", eff);
  if (finite(W(), v, "SetWingEffectiveness", eff)) v->setup.wing_effectiveness = eff;
}

void VESSEL::SetTrimScale(double scale) const {
  ENTER("SetTrimScale", scale);
  if (!finite(W(), v, "SetTrimScale", scale)) return;
  v->setup.trim_scale = scale;
  v->airframe_changed();
}

void VESSEL::SetPitchMomentScale(double scale) const {
  ENTER("SetPitchMomentScale", scale);
  if (!finite(W(), v, "SetPitchMomentScale", scale)) return;
  v->setup.pitch_moment_scale = scale;
  v->airframe_changed();
}

void VESSEL::SetBankMomentScale(double scale) const {
  ENTER("SetBankMomentScale", scale);
  if (!finite(W(), v, "SetBankMomentScale", scale)) return;
  v->setup.bank_moment_scale = scale;
  v->airframe_changed();
}

void VESSEL::SetDockParams(const VECTOR3 &pos, const VECTOR3 &dir, const VECTOR3 &rot) const {
  ENTER("SetDockParams", pos, dir, rot);
  // Each call adds a dock; none is replaced, so calling twice with the same values gives two.
  if (finite(W(), v, "SetDockParams", pos, dir, rot)) v->setup.docks.push_back({pos, dir, rot});
}

// ---------------------------------------------------------------- meshes and animations

UINT VESSEL::AddMesh(const char *meshname, const VECTOR3 *ofs) const {
  // A null offset is recorded as the zero vector, which is also where the mesh then goes.
  ENTER_OR(0, "AddMesh", meshname, ofs ? *ofs : VECTOR3{0, 0, 0});
  Mesh mesh;
  mesh.name = meshname ? meshname : "";
  if (ofs && finite(W(), v, "AddMesh", *ofs)) mesh.offset = *ofs;  // else at the origin
  // A refused name does not end the call: the mesh is still added below.
  if (!safe_mesh_name(mesh.name)) {
    W().diagnose(v, "AddMesh", "invalid mesh name \"" + mesh.name + "\"");
  } else {
    const MeshLibrary::Entry &file = W().meshes.get(mesh.name, W().self);
    if (!file.error.empty()) {
      W().diagnose(v, "AddMesh", file.error);
    } else {
      mesh.groups = file.groups;
      // Set when the library gave the mesh without an error.
      mesh.found = true;
    }
  }
  // Even a mesh with a bad name or an unreadable file takes its place in the list. The module
  // counts on the indices it is given, and skipping one would shift those that follow.
  v->meshes.push_back(std::move(mesh));
  return static_cast<UINT>(v->meshes.size() - 1);
}

bool VESSEL::SetMeshVisibilityMode(UINT meshidx, WORD mode) const {
  ENTER_OR(false, "SetMeshVisibilityMode", meshidx, mode);
  // A deleted mesh still has its slot in the list, so the flag has to be tested besides the range.
  if (meshidx >= v->meshes.size() || v->meshes[meshidx].deleted) {
    W().diagnose(v, "SetMeshVisibilityMode", "mesh " + std::to_string(meshidx) + " does not exist");
    return false;
  }
  v->meshes[meshidx].visibility = mode;
  return true;
}

bool VESSEL::DelMesh(UINT idx, bool retain_anim) const {
  ENTER_OR(false, "DelMesh", idx, retain_anim);
  if (idx >= v->meshes.size()) {
    W().diagnose(v, "DelMesh", "mesh " + std::to_string(idx) + " was never added");
    return false;
  }
  Mesh &m = v->meshes[idx];
  if (m.deleted) return false;  // already gone: legitimate, nothing changes
  // The mesh is marked, not erased, so the other indices stay valid: after mesh 0 of three is
  // deleted, mesh 2 is still mesh 2.
  m.deleted = true;
  // The early return above lets a mesh be reported as removed once, however often the module
  // deletes it.
  W().events.emit(
      v, EventOf<"mesh_removed">("mesh " + std::to_string(idx) + " \"" + m.name + "\" removed")
             .integer("mesh", idx)
             .text("name", m.name));
  return true;
}

UINT VESSEL::CreateAnimation(double initial_state) const {
  ENTER_OR(0, "CreateAnimation", initial_state);
  // Written as a negation so that NaN, which fails every comparison, is caught too.
  if (!(initial_state >= 0 && initial_state <= 1)) {
    W().diagnose(v, "CreateAnimation", "initial state outside 0 to 1");
    // The animation is created in any case: -0.5 becomes 0, 1.5 becomes 1, and NaN or an infinity
    // becomes 0.
    initial_state = std::isfinite(initial_state) ? (initial_state < 0 ? 0 : 1) : 0;
  }
  v->animations.push_back({initial_state, initial_state, {}, initial_state, false});
  return static_cast<UINT>(v->animations.size() - 1);
}

ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM *trans,
                                                        ANIMATIONCOMPONENT_HANDLE parent) const {
  ENTER_OR(nullptr, "AddAnimationComponent", anim, state0, state1, static_cast<const void *>(trans),
           static_cast<const void *>(parent));
  const char *op = "AddAnimationComponent";
  World::Impl &w = W();
  if (anim >= v->animations.size()) {
    w.diagnose(v, op, "animation " + std::to_string(anim) + " does not exist");
    return nullptr;
  }
  // NaN fails this test as well, and so does an empty range such as 0.5 to 0.5.
  if (!(state0 >= 0 && state1 <= 1 && state0 < state1)) {
    w.diagnose(v, op,
               "range " + number(state0) + " to " + number(state1) + " is not within 0 to 1");
    return nullptr;
  }
  // The casts in the switch below depend on type, so a value outside ROTATE to SCALE must be
  // stopped here.
  if (!trans || trans->type < MGROUP_TRANSFORM::ROTATE || trans->type > MGROUP_TRANSFORM::SCALE) {
    w.diagnose(v, op, "no transform record");
    return nullptr;
  }
  // -1 stands for a component without a parent.
  int parent_index = -1;
  if (parent) {
    const HandleEntry *e = w.registry.lookup(parent, HandleEntry::Component);
    // The parent may belong to another animation, but it has to be a component of this vessel,
    // since just its index is kept.
    if (!e || e->vessel != v) {
      w.diagnose(v, op, "parent component was not given out to this vessel");
      return nullptr;
    }
    parent_index = e->index;
  }
  AnimationComponent c;
  c.animation = static_cast<int>(anim);
  c.state0 = state0;
  c.state1 = state1;
  // The module's record is kept as a pointer, while its values are copied into the fields below.
  c.record = trans;
  c.type = trans->type;
  c.mesh = trans->mesh;
  // An empty group list may come with a null pointer; a count without a list is refused before the
  // copy reads through it.
  if (trans->ngrp > 0 && !trans->grp) {
    w.diagnose(v, op, "group list is missing");
    return nullptr;
  }
  // The group numbers are copied, so the module's array is not needed through c.groups later.
  c.groups.assign(trans->grp, trans->grp + trans->ngrp);
  switch (trans->type) {
    case MGROUP_TRANSFORM::ROTATE: {
      auto *r = static_cast<const MGROUP_ROTATE *>(trans);
      c.ref = r->ref;
      c.axis = r->axis;
      c.angle = r->angle;
      // This is diagnosed, yet the component is still added, so the module gets a usable handle.
      if (length(r->axis) == 0) w.diagnose(v, op, "rotation axis is zero");
      break;
    }
    case MGROUP_TRANSFORM::TRANSLATE:
      c.shift = static_cast<const MGROUP_TRANSLATE *>(trans)->shift;
      break;
    default: {
      auto *s = static_cast<const MGROUP_SCALE *>(trans);
      c.ref = s->ref;
      c.scale = s->scale;
      break;
    }
  }
  c.parent = parent_index;
  // Taken before the component is added, so it is the position the component will have. The handle
  // and the animation's list both refer to it, which makes the order of these steps matter.
  int index = static_cast<int>(v->components.size());
  auto handle = w.registry.new_handle<ANIMATIONCOMPONENT_HANDLE>(HandleEntry::Component, *v, index);
  v->components.add(w.components.get(c), handle);
  // The animation lists its components by index, in the order they were added.
  v->animations[anim].components.push_back(index);
  // During the class set-up the meshes may still be added; they are checked at its end.
  if (!(w.context.phase() == Phase::ClassSetup && w.context.caller() == v))
    w.check_component(*v, v->components.back());
  return handle;
}

bool VESSEL::SetAnimation(UINT anim, double state) const {
  ENTER_OR(false, "SetAnimation", anim, state);
  if (anim >= v->animations.size()) {
    W().diagnose(v, "SetAnimation", "animation " + std::to_string(anim) + " does not exist");
    return false;
  }
  // The state has to be finite but is not limited to 0 to 1 here, unlike the initial state in
  // CreateAnimation.
  if (!finite(W(), v, "SetAnimation", state)) return false;
  v->animations[anim].state = state;
  return true;
}

// ---------------------------------------------------------------- propellant and thrusters

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass,
                                                   double efficiency) const {
  ENTER_OR(nullptr, "CreatePropellantResource", maxmass, mass, efficiency);
  const char *op = "CreatePropellantResource";
  if (!finite(W(), v, op, maxmass, mass, efficiency)) return nullptr;
  // A negative maximum is diagnosed and taken as 0. The resource is still created, and its mass
  // can then only be 0.
  if (maxmass < 0) {
    W().diagnose(v, op, "maximum mass is negative");
    maxmass = 0;
  }
  // Exactly -1 asks for a full tank: with a maximum of 500 the mass is 500. Any other value is
  // held to 0 to 500, so 600 gives 500 and -2 gives 0, each with a diagnostic.
  if (mass == -1.0)
    mass = maxmass;
  else
    mass = clamp_checked(v, op, mass, 0, maxmass, "propellant mass");
  Propellant p;
  p.max_mass = maxmass;
  p.mass = mass;
  p.efficiency = efficiency;
  // The current size is the index the new resource gets, so the handle must be made before
  // push_back.
  p.handle = W().registry.new_handle<PROPELLANT_HANDLE>(HandleEntry::Propellant, *v,
                                                        static_cast<int>(v->propellants.size()));
  v->propellants.push_back(p);
  // Called after the list has grown, as in CreateThruster, so that it works on the new entry too.
  v->refresh_hot();
  return p.handle;
}

double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const {
  ENTER_OR(0.0, "GetPropellantMass", ph);
  int i = owned(v, ph, HandleEntry::Propellant, "GetPropellantMass");
  return i < 0 ? 0.0 : v->propellants[i].mass;
}

void VESSEL::SetPropellantMass(PROPELLANT_HANDLE ph, double mass) const {
  ENTER("SetPropellantMass", ph, mass);
  int i = owned(v, ph, HandleEntry::Propellant, "SetPropellantMass");
  // The handle is tested first; with a bad one the value is not looked at and gets no diagnostic.
  if (i < 0 || !finite(W(), v, "SetPropellantMass", mass)) return;
  Propellant &p = v->propellants[i];
  // The upper bound is this resource's own maximum, so a tank cannot be filled beyond it.
  p.mass = clamp_checked(v, "SetPropellantMass", mass, 0, p.max_mass, "propellant mass");
}

double VESSEL::GetEmptyMass() const {
  ENTER_OR(0.0, "GetEmptyMass");
  return v->setup.empty_mass;
}

THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3 &pos, const VECTOR3 &dir, double maxth0,
                                       PROPELLANT_HANDLE hp, double isp0, double isp_ref,
                                       double p_ref) const {
  ENTER_OR(nullptr, "CreateThruster", pos, dir, maxth0, hp, isp0, isp_ref, p_ref);
  if (!finite(W(), v, "CreateThruster", pos, dir, maxth0, isp0, isp_ref, p_ref)) return nullptr;
  ThrusterSpec s;
  s.pos = pos;
  s.dir = dir;
  s.max_thrust = maxth0;
  // Without a handle the spec's default stays. A handle that is not this vessel's is diagnosed and
  // stored as -1; the thruster is still created.
  if (hp) s.propellant = owned(v, hp, HandleEntry::Propellant, "CreateThruster");
  s.isp = isp0;
  s.isp_ref = isp_ref;
  s.p_ref = p_ref;
  // A zero direction or a negative thrust is reported but not corrected, and the thruster is
  // created with the values as given.
  if (length(dir) == 0) W().diagnose(v, "CreateThruster", "thrust direction is zero");
  if (maxth0 < 0) W().diagnose(v, "CreateThruster", "maximum thrust is negative");
  Thruster t;
  t.spec = W().thruster_specs.get(s);
  // As with propellant, the handle takes the index the thruster will have after push_back.
  t.handle = W().registry.new_handle<THRUSTER_HANDLE>(HandleEntry::Thruster, *v,
                                                      static_cast<int>(v->thrusters.size()));
  v->thrusters.push_back(t);
  v->refresh_hot();
  return t.handle;
}

THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE *th, int nth, THGROUP_TYPE type) const {
  ENTER_OR(nullptr, "CreateThrusterGroup", static_cast<const void *>(th), nth, type);
  ThrusterGroup g;
  g.type = type;
  // A count of 0 is valid with or without a list and makes an empty group.
  if (nth < 0 || (nth > 0 && !th)) {
    W().diagnose(v, "CreateThrusterGroup", "no member list");
    return nullptr;
  }
  std::vector<int> members;
  for (int i = 0; i < nth; ++i) {
    int t = owned(v, th[i], HandleEntry::Thruster, "CreateThrusterGroup");
    // A member that is not this vessel's is diagnosed and left out, and the group is made of the
    // rest: of three handles with one foreign, two remain.
    if (t >= 0) members.push_back(t);
  }
  g.members = IndexList(W().index_lists.get(members));
  for (int t : g.members) record_more(W(), v->journal, t);  // the members as handed over
  g.handle = W().registry.new_handle<THGROUP_HANDLE>(HandleEntry::ThrusterGroup, *v,
                                                     static_cast<int>(v->groups.size()));
  v->groups.push_back(g);
  return g.handle;
}

double VESSEL::GetThrusterLevel(THRUSTER_HANDLE th) const {
  ENTER_OR(0.0, "GetThrusterLevel", th);
  int i = owned(v, th, HandleEntry::Thruster, "GetThrusterLevel");
  return i < 0 ? 0.0 : v->thrusters[i].level;
}

void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) const {
  ENTER("SetThrusterLevel", th, level);
  // i is the thruster's position in the list, or -1 after a diagnostic.
  int i = owned(v, th, HandleEntry::Thruster, "SetThrusterLevel");
  if (i < 0 || !finite(W(), v, "SetThrusterLevel", level)) return;
  v->set_thruster_level(i, clamp_checked(v, "SetThrusterLevel", level, 0, 1, "thruster level"));
}

void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE type, double level) const {
  ENTER("SetThrusterGroupLevel", type, level);
  if (!finite(W(), v, "SetThrusterGroupLevel", level)) return;
  // Clamped once ahead of the loops, so a level out of range gives one diagnostic and not one for
  // each thruster.
  level = clamp_checked(v, "SetThrusterGroupLevel", level, 0, 1, "thruster level");
  // The level goes to every group of this type. A thruster in two of them is set twice to the same
  // value, and when no group has the type nothing happens.
  for (auto &g : v->groups)
    if (g.type == type)
      for (int t : g.members) v->set_thruster_level(t, level);
}

// ---------------------------------------------------------------- streams and lights

namespace {
// Shared end of the three ways to add a stream. The caller fills in what tells them apart; here
// the spec is stored, the handle made for the next index and the stream appended.
PSTREAM_HANDLE add_stream(Vessel *v, Stream s, PARTICLESTREAMSPEC *pss) {
  // Without a spec the stream is still added, with spec and record at their defaults.
  if (pss) {
    s.spec = W().stream_specs.get(*pss);
    s.record = pss;
  }
  s.handle = W().registry.new_handle<PSTREAM_HANDLE>(HandleEntry::Stream, *v,
                                                     static_cast<int>(v->streams.size()));
  v->streams.push_back(s);
  return s.handle;
}
}  // namespace

PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, PARTICLESTREAMSPEC *pss) const {
  ENTER_OR(nullptr, "AddExhaustStream", th, static_cast<const void *>(pss));
  Stream s;
  s.thruster = owned(v, th, HandleEntry::Thruster, "AddExhaustStream");
  // A stream cannot do without its thruster, so here a bad handle ends the call, whereas
  // CreateThruster goes on without its propellant.
  if (s.thruster < 0) return nullptr;
  return add_stream(v, s, pss);
}

PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3 &pos,
                                        PARTICLESTREAMSPEC *pss) const {
  ENTER_OR(nullptr, "AddExhaustStream", th, pos, static_cast<const void *>(pss));
  if (!finite(W(), v, "AddExhaustStream", pos)) return nullptr;
  Stream s;
  s.thruster = owned(v, th, HandleEntry::Thruster, "AddExhaustStream");
  if (s.thruster < 0) return nullptr;
  // Marks that the module gave a position; the overload without one leaves the flag at its
  // default.
  s.has_pos = true;
  s.pos = pos;
  return add_stream(v, s, pss);
}

PSTREAM_HANDLE VESSEL::AddReentryStream(PARTICLESTREAMSPEC *pss) const {
  ENTER_OR(nullptr, "AddReentryStream", static_cast<const void *>(pss));
  Stream s;
  // This kind belongs to the vessel as a whole, so no thruster is looked up.
  s.kind = Stream::Reentry;
  return add_stream(v, s, pss);
}

LightEmitter *VESSEL::AddSpotLight(const VECTOR3 &pos, const VECTOR3 &dir, double range,
                                   double att0, double att1, double att2, double umbra,
                                   double penumbra, const COLOUR4 &diffuse, const COLOUR4 &specular,
                                   const COLOUR4 &ambient) const {
  ENTER_OR(nullptr, "AddSpotLight", pos, dir, range, att0, att1, att2, umbra, penumbra);
  if (!finite(W(), v, "AddSpotLight", pos, dir, range, att0, att1, att2, umbra, penumbra))
    return nullptr;
  // The light is registered under the index it takes in v->lights, so it has to be pushed exactly
  // once, before another light is added.
  HostLight &light = W().registry.add_light(*v, static_cast<int>(v->lights.size()));
  SpotLight s;
  // The vessel's entry and the module share this object: its address is what the module gets back
  // and what live_light later looks up.
  s.emitter = &light;
  s.pos = pos;
  s.dir = dir;
  s.range = range;
  s.att0 = att0;
  s.att1 = att1;
  s.att2 = att2;
  s.umbra = umbra;
  s.penumbra = penumbra;
  s.diffuse = diffuse;
  s.specular = specular;
  s.ambient = ambient;
  // A new light is on; a module that wants it dark has to call Activate(false).
  s.active = true;
  v->lights.push_back(s);
  return &light;
}

namespace {
// Finds the registry's entry for the emitter a module calls on. The entry names the vessel and the
// light's index there, which the emitter's methods need to reach the stored state.
HostLight *live_light(const LightEmitter *l, const char *op) {
  World::Impl *w = current_impl();
  if (!w) return nullptr;
  if (HostLight *h = w->registry.light(l)) return h;
  // Without an entry no vessel can be named, so the diagnostic carries none.
  w->diagnose(nullptr, op, "unknown light emitter");
  return nullptr;
}
}  // namespace

void LightEmitter::Activate(bool active) {
  HostLight *l = live_light(this, "LightEmitter::Activate");
  if (!l) return;
  // Recorded in the journal of the vessel that owns the light.
  record(W(), l->vessel->journal, "LightEmitter::Activate", l->index, active);
  SpotLight &s = l->vessel->lights[l->index];
  // A vessel's set-up (class set-up, scenario lines) ends in the state it is created in; its
  // steps on the way there are not changes of a vessel that exists yet.
  const Phase phase = W().context.phase();
  // Both conditions are needed: when another vessel is the caller, a change to this light is still
  // reported, whatever phase that caller is in.
  const bool setting_up = W().context.caller() == l->vessel &&
                          (phase == Phase::ClassSetup || phase == Phase::LoadState);
  if (s.active != active && !setting_up)
    W().events.emit(
        l->vessel, EventOf<"light">("light " + std::to_string(l->index) + (active ? " on" : " off"))
                       .integer("light", static_cast<long long>(l->index))
                       .flag("active", active));
  // The state is stored in every case; the test above decides about the event alone. Setting a
  // light to the state it already has gives no event.
  s.active = active;
}

bool LightEmitter::IsActive() const {
  HostLight *l = live_light(this, "LightEmitter::IsActive");
  if (!l) return false;
  record(W(), l->vessel->journal, "LightEmitter::IsActive", l->index);
  return l->vessel->lights[l->index].active;
}

// ---------------------------------------------------------------- state and frames

void VESSEL::GetStatus(VESSELSTATUS &status) const {
  ENTER("GetStatus");
  // Cleared first, so what is not filled in below does not keep the module's old contents.
  status = VESSELSTATUS{};
  status.rpos = v->state().rpos;
  status.rvel = v->state().rvel;
  status.vrot = v->state().vrot;
  status.arot = euler_from_rotation(v->state().orientation);
  // The fuel is the first resource's fill as a fraction: 200 of 500 gives 0.4. Without a resource,
  // or with a maximum of 0, the division is left out and the cleared value stays.
  if (!v->propellants.empty() && v->propellants[0].max_mass > 0)
    status.fuel = v->propellants[0].mass / v->propellants[0].max_mass;
  // Retro counts against main, as in oapiGetEngineStatus, so the value can be negative.
  status.eng_main = v->group_level(THGROUP_MAIN) - v->group_level(THGROUP_RETRO);
  status.eng_hovr = v->group_level(THGROUP_HOVER);
  status.rbody = v->state().ref ? v->state().ref->handle() : nullptr;
  status.status = v->state().landed ? 1 : 0;
  // The surface position has a meaning for a landed vessel only; in flight these fields stay
  // cleared.
  if (v->state().landed)
    status.vdata[0] = {v->state().longitude, v->state().latitude, v->state().heading};
}

void VESSEL::DefSetStateEx(const void *status) const {
  ENTER("DefSetStateEx", status);
  if (!status) return W().diagnose(v, "DefSetStateEx", "no state record");
  // The module hands over an untyped pointer, so the version is read first, and no other field is
  // used unless it is 2.
  const auto *rec = static_cast<const StateRecordV2 *>(status);
  if (rec->version != 2)
    return W().diagnose(v, "DefSetStateEx", "state record version " + std::to_string(rec->version));
  // ENTER recorded no more than the pointer. The contents are added before they are applied, so
  // the journal holds what the vessel was set from.
  record_more(W(), v->journal, rec->status, static_cast<const void *>(rec->rbody), rec->surf_lng,
              rec->surf_lat, rec->surf_hdg, rec->flag);  // the record's contents
  W().apply_state_record(*v, *rec);
}

double VESSEL::GetAltitude() const {
  ENTER_OR(0.0, "GetAltitude");
  return v->altitude();
}

OBJHANDLE VESSEL::GetSurfaceRef() const {
  ENTER_OR(nullptr, "GetSurfaceRef");
  // Null while the vessel has no reference body.
  return v->state().ref ? v->state().ref->handle() : nullptr;
}

OBJHANDLE VESSEL::GetHandle() const {
  // No ENTER here: the call is not recorded and works without a world. clbkSaveState depends on
  // this to find its vessel.
  return handle_;
}

char *VESSEL::GetName() const {
  // The return type is a writable char pointer, so the fallback is a static buffer and not a
  // string literal.
  static char none[] = "";
  ENTER_OR(none, "GetName");
  return v->name.data();
}

int VESSEL::GetFlightModel() const {
  // The answer comes from the interface object and is the same with or without a vessel; ENTER_OR
  // is here for its record of the call.
  ENTER_OR(flight_model_, "GetFlightModel");
  return flight_model_;
}

void VESSEL::GetGlobalPos(VECTOR3 &pos) const {
  ENTER("GetGlobalPos");
  pos = v->global_pos();
}

void VESSEL::Local2Global(const VECTOR3 &local, VECTOR3 &global) const {
  ENTER("Local2Global", local);
  // Rotate first, then move: a vessel at (100, 0, 0) that is not rotated takes local (0, 0, 5) to
  // (100, 0, 5).
  global = v->state().orientation * local + v->global_pos();
}

void VESSEL::Global2Local(const VECTOR3 &global, VECTOR3 &local) const {
  ENTER("Global2Local", global);
  // The exact reverse of Local2Global: the position is subtracted before turning back. For a
  // rotation the transposed matrix is the inverse.
  local = v->state().orientation.transposed() * (global - v->global_pos());
}

void VESSEL::Local2Rel(const VECTOR3 &local, VECTOR3 &rel) const {
  ENTER("Local2Rel", local);
  // As Local2Global, but with rpos in place of the global position, so the result is relative to
  // the reference body.
  rel = v->state().orientation * local + v->state().rpos;
}

void VESSEL::GlobalRot(const VECTOR3 &rloc, VECTOR3 &rglob) const {
  ENTER("GlobalRot", rloc);
  // A direction is turned and not moved, so no position is added.
  rglob = v->state().orientation * rloc;
}

// ---------------------------------------------------------------- scenario

void VESSEL::ParseScenarioLineEx(char *line, void *status) const {
  ENTER("ParseScenarioLineEx", line ? line : "");
  World::Impl &w = W();
  ScenarioReader *r = w.context.reader();
  // The block being read must be this vessel's own; otherwise one vessel's line would change
  // another's state.
  if (!r || r->vessel != v)
    return w.diagnose(v, "ParseScenarioLineEx", "not reading this vessel's scenario block");
  if (!line) return w.diagnose(v, "ParseScenarioLineEx", "no line");
  // The pointer is cast to the host's ParsedState below, not to the StateRecordV2 that
  // DefSetStateEx takes, so a module must pass on the very pointer clbkLoadStateEx gave it.
  if (!status) return w.diagnose(v, "ParseScenarioLineEx", "no status record");
  std::string error;
  // Each line is parsed even after an error, but the first error is the one kept, together with
  // the number of the line that oapiReadScenario_nextline last handed out.
  if (!w.parse_host_line(*v, line, *static_cast<ParsedState *>(status), error) &&
      r->error.empty()) {
    r->error = error;
    r->error_line = r->current_line;
  }
}

// ---------------------------------------------------------------- callback defaults

void VESSEL2::clbkClassSetup(FILEHANDLE) {}

// Writes the host's own lines of the block. A module that overrides this and wants them in its
// save has to call it.
void VESSEL2::clbkSaveState(FILEHANDLE scn) {
  World::Impl *w = current_impl();
  Vessel *v = w ? w->registry.vessel(GetHandle()) : nullptr;
  if (!v) return;
  ScenarioWriter *writer = w->context.writer();
  // Besides the handle test of writer_for, the writer must belong to this vessel, or its lines
  // would land in another vessel's block.
  if (!writer || reinterpret_cast<FILEHANDLE>(writer) != scn || writer->vessel != v)
    return w->diagnose(v, "VESSEL2::clbkSaveState", "not writing this vessel's scenario block");
  write_host_lines(*v, *writer);
}

void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void *status) {
  // Passes each line to the host's parser until the block ends. An override replaces this loop, so
  // then just the lines it gives to ParseScenarioLineEx reach the parser.
  char *line;
  while (oapiReadScenario_nextline(scn, line)) ParseScenarioLineEx(line, status);
}

void VESSEL2::clbkAfterCreation() {}
void VESSEL2::clbkBeforeStep(double, double, double) {}
void VESSEL2::clbkPostStep(double, double, double) {}
void VESSEL2::clbkDrawHUD(int, const HUDPAINTSPEC *, HDC) {}
// Zero tells the caller that the key was not used.
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char *) {
  return 0;
}
void VESSEL2::clbkSetStateEx(const void *status) {
  // The default applies the record. An override that does not call DefSetStateEx leaves the
  // vessel's state as it was.
  DefSetStateEx(status);
}
void VESSEL2::clbkFocusChanged(bool, OBJHANDLE, OBJHANDLE) {}
void VESSEL2::clbkVisualCreated(void *, int) {}
void VESSEL2::clbkVisualDestroyed(void *, int) {}
int VESSEL2::clbkConsumeDirectKey(char *) {
  return 0;
}
void VESSEL2::clbkDockEvent(int, OBJHANDLE) {}
void VESSEL2::clbkAnimate(double) {}
void VESSEL2::clbkRCSMode(int) {}
void VESSEL2::clbkNavMode(int, bool) {}
// The defaults for panels and the virtual cockpit answer false: the vessel has none to load.
bool VESSEL2::clbkLoadPanel(int) {
  return false;
}
bool VESSEL2::clbkLoadVC(int) {
  return false;
}
// Zero for every message: nothing is handled unless a module overrides this.
int VESSEL3::clbkGeneric(int, int, void *) {
  return 0;
}
bool VESSEL3::clbkLoadPanel2D(int, void *, DWORD, DWORD) {
  return false;
}
bool VESSEL3::clbkPanelMouseEvent(int, int, int, int, void *) {
  return false;
}
bool VESSEL3::clbkPanelRedrawEvent(int, int, SURFHANDLE, void *) {
  return false;
}

// ---------------------------------------------------------------- transform records

MGROUP_TRANSFORM::MGROUP_TRANSFORM(TYPE type_, UINT mesh_, const UINT *grp_, UINT ngrp_)
    : type(type_), mesh(mesh_), grp(grp_), ngrp(ngrp_) {}
// The tag handed to the base must match the class, because AddAnimationComponent casts by it. The
// base keeps the group pointer without copying the numbers, so the array has to live at least
// until that call.
MGROUP_ROTATE::MGROUP_ROTATE(UINT mesh_, const UINT *grp_, UINT ngrp_, const VECTOR3 &ref_,
                             const VECTOR3 &axis_, float angle_)
    : MGROUP_TRANSFORM(ROTATE, mesh_, grp_, ngrp_), ref(ref_), axis(axis_), angle(angle_) {}
MGROUP_TRANSLATE::MGROUP_TRANSLATE(UINT mesh_, const UINT *grp_, UINT ngrp_, const VECTOR3 &shift_)
    : MGROUP_TRANSFORM(TRANSLATE, mesh_, grp_, ngrp_), shift(shift_) {}
// The tag SCALE leads to the default branch of the switch in AddAnimationComponent, which reads
// ref and scale.
MGROUP_SCALE::MGROUP_SCALE(UINT mesh_, const UINT *grp_, UINT ngrp_, const VECTOR3 &ref_,
                           const VECTOR3 &scale_)
    : MGROUP_TRANSFORM(SCALE, mesh_, grp_, ngrp_), ref(ref_), scale(scale_) {}
