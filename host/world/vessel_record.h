// The host's record of one vessel: everything its module handed over, and its state.
// Everything outside the world reads it through a const record (World hands out no other):
// tests and outputs read these fields directly, and only the world and the module-facing
// interface write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frame/api/api.h"
#include "host/base/interned.h"
#include "host/base/journal.h"
#include "host/base/mesh_file.h"
#include "host/physics/geometry.h"
#include "host/physics/propulsion.h"

namespace vk::host {

struct Body;
class Module;

struct DockPort {
  VECTOR3 pos, dir, rot;
};

struct Setup {
  double size = 1;
  double empty_mass = 0;
  bool empty_mass_set = false;
  double cw[4] = {0, 0, 0, 0};  // positive z, negative z, x, y
  VECTOR3 cross_sections{1, 1, 1};
  VECTOR3 pmi{1, 1, 1};
  VECTOR3 rot_drag{0, 0, 0};
  double cog_elev = 0;
  std::vector<VECTOR3> touchdown;
  VECTOR3 camera_offset{0, 0, 0};
  double visibility_limit = 0;
  double spot_limit = -1;
  bool focus_enabled = true;
  double clip_radius = 0;
  LiftCoeffFunc lift = nullptr;
  double wing_aspect = 0;
  double wing_effectiveness = 0;
  double trim_scale = 0;
  double pitch_moment_scale = 0;
  double bank_moment_scale = 0;
  std::vector<DockPort> docks;
};

// A mesh file's groups, read once and shared by every vessel that adds the file.
class MeshGroups {
 public:
  MeshGroups() = default;
  explicit MeshGroups(std::shared_ptr<const std::vector<MeshGroup>> groups)
      : groups_(std::move(groups)) {}
  std::size_t size() const { return groups_ ? groups_->size() : 0; }
  bool empty() const { return size() == 0; }
  const MeshGroup &operator[](std::size_t i) const { return (*groups_)[i]; }
  const MeshGroup &at(std::size_t i) const { return all().at(i); }
  auto begin() const { return all().begin(); }
  auto end() const { return all().end(); }

 private:
  const std::vector<MeshGroup> &all() const {
    static const std::vector<MeshGroup> none;
    return groups_ ? *groups_ : none;
  }
  std::shared_ptr<const std::vector<MeshGroup>> groups_;
};

struct Mesh {
  std::string name;
  VECTOR3 offset{0, 0, 0};
  WORD visibility = 0;
  bool deleted = false;
  bool found = false;  // the mesh file was read
  MeshGroups groups;
};

// A list of indices kept once per world, shared by every vessel that was handed the same.
class IndexList {
 public:
  IndexList() = default;
  explicit IndexList(const std::vector<int> *list) : list_(list) {}
  const std::vector<int> &all() const {
    static const std::vector<int> none;
    return list_ ? *list_ : none;
  }
  std::size_t size() const { return all().size(); }
  bool empty() const { return all().empty(); }
  int operator[](std::size_t i) const { return all()[i]; }
  auto begin() const { return all().begin(); }
  auto end() const { return all().end(); }
  bool operator==(const std::vector<int> &other) const { return all() == other; }
  bool operator==(const IndexList &other) const { return all() == other.all(); }

 private:
  const std::vector<int> *list_ = nullptr;
};

struct ThrusterGroup {
  THGROUP_HANDLE handle = nullptr;
  THGROUP_TYPE type = THGROUP_MAIN;
  IndexList members;  // thruster indices, in the order handed over
};

struct Stream {
  enum Kind { Exhaust, Reentry } kind = Exhaust;
  PSTREAM_HANDLE handle = nullptr;
  int thruster = -1;
  bool has_pos = false;
  VECTOR3 pos{0, 0, 0};
  const PARTICLESTREAMSPEC *spec = nullptr;    // copy of the record as handed over, shared
  const PARTICLESTREAMSPEC *record = nullptr;  // the record's address
  bool flowing = false;                        // as last reported
};

struct SpotLight {
  LightEmitter *emitter = nullptr;
  VECTOR3 pos, dir;
  double range = 0, att0 = 0, att1 = 0, att2 = 0, umbra = 0, penumbra = 0;
  COLOUR4 diffuse{}, specular{}, ambient{};
  bool active = true;
};

// An animation component as its module handed it over, copied then. Every vessel of the
// world that was handed the same (the same record, contents, range and place) shares one copy.
struct AnimationComponent {
  int animation = 0;
  double state0 = 0, state1 = 1;
  const MGROUP_TRANSFORM *record = nullptr;  // the module's record
  MGROUP_TRANSFORM::TYPE type = MGROUP_TRANSFORM::NULLTRANSFORM;
  UINT mesh = 0;
  std::vector<UINT> groups;
  VECTOR3 ref{0, 0, 0}, axis{0, 0, 0}, shift{0, 0, 0}, scale{1, 1, 1};
  float angle = 0;
  int parent = -1;  // component index, -1 for none
};

// What makes each shared record what it is: the fields its copies are told apart by.
inline void write_key(RecordKey &k, const AnimationComponent &c) {
  k << c.animation << c.state0 << c.state1 << c.record << c.type << c.mesh << c.groups << c.ref
    << c.axis << c.shift << c.scale << c.angle << c.parent;
}

inline void write_key(RecordKey &k, const ThrusterSpec &t) {
  k << t.pos << t.dir << t.max_thrust << t.propellant << t.isp << t.isp_ref << t.p_ref;
}

inline void write_key(RecordKey &k, const PARTICLESTREAMSPEC &s) {
  k << s.flags << s.srcsize << s.srcrate << s.v0 << s.srcspread << s.lifetime << s.growthrate
    << s.atmslowdown << s.ltype << s.levelmap << s.lmin << s.lmax << s.atmsmap << s.amin << s.amax
    << s.tex;
}

inline void write_key(RecordKey &k, const std::vector<int> &list) {
  k << list;
}

// A vessel's animation components in the order added: for each, the shared copy of what was
// handed over and the handle given out for it. Reads as a list of components.
class ComponentList {
 public:
  struct Entry {
    const AnimationComponent *component;
    ANIMATIONCOMPONENT_HANDLE handle;
  };
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = AnimationComponent;
    using difference_type = std::ptrdiff_t;
    using pointer = const AnimationComponent *;
    using reference = const AnimationComponent &;
    iterator() = default;
    explicit iterator(const Entry *e) : e_(e) {}
    reference operator*() const { return *e_->component; }
    pointer operator->() const { return e_->component; }
    iterator &operator++() {
      ++e_;
      return *this;
    }
    iterator operator++(int) { return iterator(e_++); }
    bool operator==(const iterator &) const = default;

   private:
    const Entry *e_ = nullptr;
  };

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const AnimationComponent &operator[](std::size_t i) const { return *entries_[i].component; }
  const AnimationComponent &at(std::size_t i) const { return *entries_.at(i).component; }
  const AnimationComponent &back() const { return *entries_.back().component; }
  iterator begin() const { return iterator(entries_.data()); }
  iterator end() const { return iterator(entries_.data() + entries_.size()); }
  const std::vector<Entry> &entries() const { return entries_; }
  void add(const AnimationComponent *c, ANIMATIONCOMPONENT_HANDLE h) { entries_.push_back({c, h}); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  void shrink_to_fit() { entries_.shrink_to_fit(); }

 private:
  std::vector<Entry> entries_;
};

struct Animation {
  double initial_state = 0;
  double state = 0;
  std::vector<int> components;
  double reported_state = 0;     // as last reported in events
  bool reported_moving = false;  // whether it moved in the last reported frame
};

// A landed vessel's place on its body, kept from when it was put there: the sines and cosines
// of its longitude, latitude and heading, with which it turns with its body frame after frame
// without trigonometry of its own (on a body of the circular kind, one sine and cosine of its
// turned longitude), its centre of gravity's elevation (so that turning it reads nothing of the
// vessel's record), and the radius and spin it was last placed with.
struct LandedPlace {
  double cos_lon = 1, sin_lon = 0, cos_lat = 1, sin_lat = 0, cos_heading = 1, sin_heading = 0;
  double cog_elev = 0;
  double radius = 0, spin = 0;
};

// Where the vessel is. Positions relative to the reference body, in global axes. Its first
// bytes hold what the scans of every vessel read: where it is and whether it is landed.
struct VesselState {
  Body *ref = nullptr;
  bool landed = false;
  // The vessel's own control declares its turn through the next step: the step turns it at
  // held_rate (vessel frame, rad/s) whatever the torques, and vrot is that rate after it (a
  // module-less rocket steered while its engine burns).
  bool turn_held = false;
  VECTOR3 rpos{0, 0, 0};
  VECTOR3 rvel{0, 0, 0};
  Mat3 orientation;       // vessel frame to global axes
  VECTOR3 vrot{0, 0, 0};  // angular velocity in the vessel frame, rad/s
  VECTOR3 held_rate{0, 0, 0};
  double longitude = 0, latitude = 0, heading = 0;  // while landed, rad
  LandedPlace place;                                // while landed
};

// The reference body's position plus rpos.
VECTOR3 global_pos(const VesselState &s);

struct VesselHot;  // hot_block.h
struct Airframe;   // host/physics/loads.h

class Vessel {
 public:
  // Made by the world's registry, which keeps the vessel's frame data in h.
  explicit Vessel(VesselHot &h);
  ~Vessel();
  Vessel(const Vessel &) = delete;
  Vessel &operator=(const Vessel &) = delete;

  std::string name;
  std::string class_name;
  Module *module = nullptr;      // null for a module-less class
  VESSEL *object = nullptr;      // the module's object
  VESSEL2 *callbacks = nullptr;  // the same object, as the class whose callbacks the host calls
  OBJHANDLE id = nullptr;        // given out by the world's registry

 private:
  VesselHot *hot_;
  VesselState *state_;  // the hot block's

 public:
  // The lists the modules' calls of every frame read (meshes, propellant, thrusters, groups,
  // animations) lie together after the record's head and the blocks it points to: a pass
  // over the vessels reads these four lines of each record.
  std::vector<Mesh> meshes;
  std::vector<Propellant> propellants;
  std::vector<Thruster> thrusters;
  std::vector<int> firing;  // the thrusters whose level is above 0, in creation order
  std::vector<ThrusterGroup> groups;
  std::vector<Animation> animations;

  bool from_scenario = false;
  long first_frame = 0;  // the frame from which it is stepped
  // The fastest touchdown, relative to the ground, that lands rather than strikes, m/s: the
  // class file's MaxTouchdownSpeed.
  double touchdown_limit = kDefaultTouchdownLimit;
  static constexpr double kDefaultTouchdownLimit = 10;

  Setup setup;
  std::vector<Stream> streams;
  std::vector<SpotLight> lights;
  ComponentList components;
  // Kept by the registry beside the other vessels' states, so that a look-up of a vessel's
  // position, or a walk over every vessel's state, reads no record. Const with the record.
  const VesselState &state() const { return *state_; }
  VesselState &state() { return *state_; }
  const VesselHot &hot() const { return *hot_; }
  VesselHot &hot() { return *hot_; }
  // Copies into the hot block what it keeps of the record: the set-up's empty mass, the
  // propellant's and thrusters' places and whether a thruster fires. Called after any of them
  // changes.
  void refresh_hot();
  // The airframe of the set-up's values.
  Airframe airframe() const;
  // After a set-up value of the airframe changed: the vessel flies an airframe of its own
  // with it from the next step (during the class set-up nothing: its end shares one).
  void airframe_changed();
  // The airframe its class set up, kept once by the world for every vessel alike.
  void share_airframe(const Airframe *a);
  // In flight, the acceleration of the last step's loads (all but gravity), global axes,
  // m/s^2; 0 before the first step.
  VECTOR3 specific_force() const;

 private:
  std::unique_ptr<Airframe> own_airframe_;  // once changed after the set-up

 public:
  std::vector<std::string> unknown_lines;  // scenario lines no one knew, written back as read
  Journal journal;

  OBJHANDLE handle() const { return id; }
  double mass() const;         // empty mass plus all propellant
  VECTOR3 global_pos() const;  // the reference body's position plus rpos
  VECTOR3 global_vel() const;
  double altitude()
      const;  // distance from the reference body's centre less its radius; 0 without one
  // Current transform of a mesh group from the animation states (identity if none).
  Affine group_transform(UINT mesh, UINT group) const;
  // The same with the animations at the states given, by index, in place of their own (as it
  // was, or would be, at those states); the animations beyond them at their own.
  Affine group_transform(UINT mesh, UINT group, std::span<const double> states) const;
  // Sets the empty mass, which the flight reads from the hot block.
  void set_empty_mass(double m);
  // Sets a thruster's level, keeping the list of firing thrusters.
  void set_thruster_level(int index, double level);
  // Whether the thruster's resource holds propellant, or it burns none.
  bool fed(const Thruster &t) const {
    return t.spec->propellant < 0 || propellants[t.spec->propellant].mass > 0;
  }
  // Level of a thruster group type (mean of its members), 0 when there is none.
  double group_level(THGROUP_TYPE type) const;
};

}  // namespace vk::host
