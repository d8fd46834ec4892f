// Mesh-group transforms from animation states, and the vessel record's derived values.
#include <algorithm>
#include <cmath>

#include "host/physics/body.h"
#include "host/world/hot_block.h"
#include "host/world/vessel_record.h"

namespace vk::host {

namespace {

// Where a state lies within a component's range. A component spanning the whole travel
// follows the state beyond 0 and 1 (a full-turn axis keeps turning); others stop at their ends.
double fraction(const AnimationComponent &c, double state) {
  if (c.state0 == 0 && c.state1 == 1) return state;
  return std::clamp((state - c.state0) / (c.state1 - c.state0), 0.0, 1.0);
}

// The component's own motion from the animation's initial state to the state given for it
// (its own beyond the states given).
Affine delta(const Vessel &v, const AnimationComponent &c, std::span<const double> states) {
  const Animation &a = v.animations[c.animation];
  const auto i = static_cast<std::size_t>(c.animation);
  double f = fraction(c, i < states.size() ? states[i] : a.state),
         f0 = fraction(c, a.initial_state);
  Affine t;
  switch (c.type) {
    case MGROUP_TRANSFORM::ROTATE:
      t.linear = Mat3::rotation(c.axis, static_cast<double>(c.angle) * (f - f0));
      t.offset = c.ref - t.linear * c.ref;
      break;
    case MGROUP_TRANSFORM::TRANSLATE:
      t.offset = c.shift * (f - f0);
      break;
    case MGROUP_TRANSFORM::SCALE: {
      auto ratio = [&](double s) {
        double from = 1 + (s - 1) * f0, to = 1 + (s - 1) * f;
        return std::fabs(from) > 1e-12 ? to / from : to;
      };
      t.linear = Mat3::diagonal({ratio(c.scale.x), ratio(c.scale.y), ratio(c.scale.z)});
      t.offset = c.ref - t.linear * c.ref;
      break;
    }
    default:
      break;
  }
  return t;
}

}  // namespace

Affine Vessel::group_transform(UINT mesh, UINT group) const {
  return group_transform(mesh, group, {});
}

Affine Vessel::group_transform(UINT mesh, UINT group, std::span<const double> states) const {
  // Components that move this group directly. Each carries its ancestors' motion on top of
  // its own (child first, then parent). Several direct components apply in the order their
  // motion happens when the animation runs from its initial state: earlier animations first,
  // then the ranges nearest the initial state, then the order added.
  struct Entry {
    int animation;
    double distance;
    int index;
  };
  std::vector<Entry> direct;
  for (int i = 0; i < static_cast<int>(components.size()); ++i) {
    const AnimationComponent &c = components[i];
    if (c.mesh != mesh || std::find(c.groups.begin(), c.groups.end(), group) == c.groups.end())
      continue;
    double mid = (c.state0 + c.state1) / 2;
    direct.push_back({c.animation, std::fabs(mid - animations[c.animation].initial_state), i});
  }
  std::stable_sort(direct.begin(), direct.end(), [](const Entry &a, const Entry &b) {
    if (a.animation != b.animation) return a.animation < b.animation;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
  });
  Affine total;
  for (const Entry &e : direct) {
    Affine chain = delta(*this, components[e.index], states);
    for (int p = components[e.index].parent; p >= 0; p = components[p].parent)
      chain = chain.then(delta(*this, components[p], states));
    total = total.then(chain);
  }
  return total;
}

VECTOR3 Vessel::global_pos() const {
  return state().ref ? state().ref->pos + state().rpos : state().rpos;
}

VECTOR3 Vessel::global_vel() const {
  return state().ref ? state().ref->vel + state().rvel : state().rvel;
}

double Vessel::altitude() const {
  return state().ref ? length(state().rpos) - state().ref->radius : 0;
}

double Vessel::mass() const {
  double m = setup.empty_mass;
  for (const Propellant &p : propellants) m += p.mass;
  return m;
}

Vessel::Vessel(VesselHot &h) : hot_(&h), state_(&h.state) {
  h.record = this;
}

VECTOR3 Vessel::specific_force() const {
  return hot_->specific_force;
}

Vessel::~Vessel() = default;

void Vessel::refresh_hot() {
  VesselHot &h = *hot_;
  h.propellants = propellants.data();
  h.propellant_count = static_cast<std::uint32_t>(propellants.size());
  h.thrusters = thrusters.data();
  h.thruster_count = static_cast<std::uint32_t>(thrusters.size());
  h.empty_mass = setup.empty_mass;
  h.firing = !firing.empty();
}

Airframe Vessel::airframe() const {
  Airframe a;
  a.size = setup.size;
  for (int i = 0; i < 4; ++i) a.cw[i] = setup.cw[i];
  a.cross_sections = setup.cross_sections;
  a.pmi = setup.pmi;
  a.rot_drag = setup.rot_drag;
  a.cog_elev = setup.cog_elev;
  a.lift = setup.lift;
  a.trim_scale = setup.trim_scale;
  a.pitch_moment_scale = setup.pitch_moment_scale;
  a.bank_moment_scale = setup.bank_moment_scale;
  return a;
}

void Vessel::airframe_changed() {
  if (!hot_->airframe) return;
  if (!own_airframe_) own_airframe_ = std::make_unique<Airframe>();
  *own_airframe_ = airframe();
  hot_->airframe = own_airframe_.get();
}

void Vessel::share_airframe(const Airframe *a) {
  own_airframe_.reset();
  hot_->airframe = a;
}

void Vessel::set_empty_mass(double m) {
  setup.empty_mass = m;
  setup.empty_mass_set = true;
  hot_->empty_mass = m;
}

void Vessel::set_thruster_level(int index, double level) {
  Thruster &t = thrusters[static_cast<std::size_t>(index)];
  const bool was = t.level > 0, is = level > 0;
  t.level = level;
  if (was == is) return;
  auto at = std::lower_bound(firing.begin(), firing.end(), index);
  if (is)
    firing.insert(at, index);
  else
    firing.erase(at);
  hot_->firing = !firing.empty();
}

double Vessel::group_level(THGROUP_TYPE type) const {
  for (const ThrusterGroup &g : groups) {
    if (g.type != type || g.members.empty()) continue;
    double sum = 0;
    for (int t : g.members) sum += thrusters[t].level;
    return sum / static_cast<double>(g.members.size());
  }
  return 0;
}

}  // namespace vk::host
