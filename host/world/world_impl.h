// The world's parts, for the host's own sources: the registry, the clock, the callback
// context, the event reporter and the diagnostics, and the lifetime of a vessel that ties
// them together.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/physics/coast.h"
#include "host/physics/elements.h"
#include "host/physics/flight.h"
#include "host/physics/workers.h"
#include "host/world/callback_context.h"
#include "host/world/class_file.h"
#include "host/world/clock.h"
#include "host/world/events.h"
#include "host/world/mesh_library.h"
#include "host/world/numbers.h"
#include "host/world/registry.h"
#include "host/world/world.h"

namespace vk::host {

// Where a vessel is and how it moves over a body, as an entry is given: the place, and the
// speed and its direction against the local horizon.
struct EntryState {
  bool ground = true;   // speed relative to the turning ground, else to the body's centre
  double altitude = 0;  // m above the mean radius
  double longitude = 0, latitude = 0;  // rad, east and north positive
  double speed = 0;                    // m/s
  double path_angle = 0;               // rad above the local horizontal
  double heading = 0;                  // rad from north toward east
};

// The host's own vessel lines as parsed by ParseScenarioLineEx, applied after loading.
struct ParsedState {
  bool has_status = false;
  bool has_rvel = false;
  bool landed = false;
  Body *ref = nullptr;
  VECTOR3 rpos{0, 0, 0}, rvel{0, 0, 0}, arot{0, 0, 0}, vrot{0, 0, 0};
  double longitude = 0, latitude = 0, heading = 0;
  std::vector<std::pair<int, double>> levels;         // propellant index, level
  std::vector<std::pair<int, double>> thrust_levels;  // thruster index, level
  std::vector<std::string> unknown;                   // lines no one knows, kept as read
  int status_line = 0, rpos_line = 0, rvel_line = 0;  // where they were read, for errors
  // The state as ELEMENTS or ENTRY give it instead of RPOS and RVEL, turned into those once
  // the block is read (its STATUS may follow).
  const char *form = nullptr;  // the line's key, or null for none
  int form_line = 0;
  Elements elements;
  EntryState entry;
};

struct World::Impl {
  Impl(World &self, WorldOptions options);

  World &self;
  const WorldOptions options;
  Clock clock;
  Registry registry;
  CallbackContext context;
  EventReporter events{clock};
  Diagnostics diagnostics{events};
  MeshLibrary meshes;
  std::unordered_map<std::string, std::unique_ptr<const ClassFile>> class_files;  // by class name
  // How long each list of the last vessel of a class came out: the next vessel of the class
  // has its lists made that long at once rather than grown one by one.
  struct SetupSizes {
    std::size_t meshes, propellants, thrusters, groups, streams, lights, animations, components;
  };
  std::unordered_map<const ClassFile *, SetupSizes> setup_sizes;
  // What the vessels' modules handed over, each alike kept once.
  Interned<AnimationComponent> components;
  Interned<ThrusterSpec> thruster_specs;
  Interned<std::vector<int>> index_lists;  // thruster groups' members
  Interned<PARTICLESTREAMSPEC> stream_specs;
  Interned<Airframe> airframes;  // as the classes set them up
  Vessel *focus = nullptr;
  Journal journal;  // calls made outside any vessel's callback
  int date2int_calls = 0;
  Module *loading = nullptr;             // module whose library is being loaded
  std::vector<std::string> description;  // the scenario's description block, kept as read
  // The vessels of the current frame, in creation order, with their handles and hot blocks:
  // whether one is still live is then known without its record, and what the flight reads
  // of it is found without it.
  struct Stepping {
    OBJHANDLE handle;
    Vessel *vessel;
    VesselHot *hot;
  };
  std::vector<Stepping> stepping;

  // The world's own record of a vessel it handed out read-only; throws std::invalid_argument
  // for one that is not a live vessel of this world.
  Vessel &writable(const Vessel &v) const;
  void diagnose(const Vessel *v, const std::string &op, const std::string &message) {
    diagnostics.report(v, op, message);
  }
  Body *default_ref() const;

  // ---- class files and modules (module_loader.cpp)
  ClassFile read_class_file(const std::string &class_name) const;  // throws InputError
  // The class file as read the first time this world asked for the class: a world of many
  // vessels reads each class file once. Throws InputError as read_class_file does.
  const ClassFile &class_file(const std::string &class_name);
  bool class_exists(const std::string &class_name) const;  // a class file is found
  // A line of a ships block that names an existing class after a colon: the reader takes it
  // for the next vessel's ship line.
  bool reads_as_ship_line(const std::string &line) const;
  // Why a line KEY ... that a module writes in its clbkSaveState would not read back as its
  // own (a line of the host's, an END, a ship line), or empty.
  std::string module_line_problem(const std::string &key, const std::string &line) const;
  Module *load_module(const std::string &name);  // throws InputError
  void unload_modules();

  // ---- lifetime (world.cpp)
  Vessel &make_vessel(const std::string &name, const ClassFile &cls);  // ovcInit + set-up
  void after_creation(Vessel &v);
  void check_component(Vessel &v, const AnimationComponent &c);
  void destroy(Vessel &v);

  // ---- records that set a state (placement.cpp)
  void apply_status(Vessel &v, const VESSELSTATUS &vs);
  void apply_state_record(Vessel &v, const StateRecordV2 &rec);

  // ---- scenarios (scenario.cpp)
  // ship_line: the block's "NAME:CLASS" line, which warnings about the whole block name.
  void load_vessel_block(Vessel &v, const std::string &file,
                         const std::vector<std::pair<int, std::string>> &lines, int ship_line = 0);
  bool parse_host_line(Vessel &v, const std::string &line, ParsedState &out, std::string &error);
  // The position and velocity from a block's ELEMENTS or ENTRY line; throws InputError
  // naming the line when they do not make a state a scenario can hold.
  void given_state(ParsedState &parsed, const std::string &file);
  // A warning at the scenario line being read.
  void warn_here(const Vessel &v, const std::string &message);
  std::vector<std::string> save_lines(Vessel &v);

  // ---- frames (advance.cpp)
  // Calls each(vessel), or each(vessel, hot block), for every vessel of the frame that is
  // still live (a callback may have removed one), in order. The frame is bound by memory: the
  // records' lines the modules' calls read, the module objects, the states and the per-vessel
  // lists of the vessels a few places ahead are fetched while one runs.
  template <class Each>
  void each_stepping(Each &&each);
  void advance(double dt, double end);  // a step of dt that ends at the time end
  // Every body to the present time; known, if given, is the bodies at it as the ephemeris
  // gives them.
  void update_bodies(const std::vector<BodyMotion> *known = nullptr);
  Ephemeris ephemeris() const { return {registry.bodies(), clock.start_mjd, options.motion}; }
  // A vessel that touched down or lifted off during a step, reported after it.
  struct Change {
    OBJHANDLE handle;  // checked before the record is read: a listener may remove a vessel
    Vessel *vessel;
    bool landed;  // else lifted off
    Touchdown touchdown;
  };
  // What came of one vessel's flight through a step (fly_all): its flags are set for every
  // vessel each step, the touchdown only when it landed.
  struct Flight {
    bool lifted = false;  // lifted off at the step's start
    bool waits = false;   // flown on the world's thread: it may ask its lift function
    bool landed = false;  // touched down
    int lift_faults = 0;
    Touchdown touchdown;
  };
  void fly_all(double dt);
  // The flight's input, filled field by field from the hot block; false when the vessel stays
  // on the ground.
  bool prepare_flight(VesselHot &h, const FrameBodies &bodies, double dt, FlightInput &in,
                      Flight &f);
  void finish_flight(VesselHot &h, FrameBodies &bodies, const FlightInput &in, Flight &f);
  void finish_flight(VesselHot &h, FrameBodies &bodies, Flight &f, const FlightResult &out);
  // Steps the vessels that coast in lanes (their ids: their places in stepping) and finishes
  // their flights; the lanes are then empty.
  void coast(CoastLanes &lanes, FrameBodies &bodies);
  std::vector<std::vector<CoastLanes>> coast_lanes;  // per worker, per reference body
  Workers workers{options.physics_threads};
  std::vector<Flight> flights;           // by index in stepping
  std::vector<FlightInput> waiting;      // the same, written only for the flights that wait
  std::vector<FrameBodies> part_bodies;  // one for each worker
  // Kept from frame to frame, so that a frame in steady state allocates nothing.
  struct StepBuffers {
    std::vector<BodyMotion> now;  // the bodies at the present time
    BodiesAt kept;                // the same, for the next step's start
    // The bodies that have not turned since the landed vessels were last placed.
    std::vector<const Body *> still;
    EphemerisScratch scratch;
    std::vector<Change> changes;
  } step_buffers;
};

namespace detail {
void prefetch_record(const Vessel &v);
void prefetch_parts(const VesselHot &h, const Vessel &v);
}  // namespace detail

template <class Each>
void World::Impl::each_stepping(Each &&each) {
  const unsigned long removals = registry.removals();
  const std::size_t n = stepping.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 16 < n) detail::prefetch_record(*stepping[i + 16].vessel);
    // A record is read only while no vessel was removed: it may be one of those.
    if (i + 8 < n && registry.removals() == removals)
      detail::prefetch_parts(*stepping[i + 8].hot, *stepping[i + 8].vessel);
    const Stepping &s = stepping[i];
    if (registry.removals() != removals && !registry.vessel(s.handle)) continue;
    if constexpr (std::is_invocable_v<Each &, Vessel &, VesselHot &>)
      each(*s.vessel, *s.hot);
    else
      each(*s.vessel);
  }
}

// ---- placement (placement.cpp): a vessel's state from where it is put.
void set_landed(Vessel &v, Body &b, double lon, double lat, double heading);
void set_flying(Vessel &v, Body *ref, VECTOR3 rpos, VECTOR3 rvel, const Mat3 &orientation,
                VECTOR3 vrot);
// A landed vessel's position and orientation from its body's rotation; unless turned (the
// body's orientation changed since it was placed), only if its height or the body's radius or
// spin changed.
void refresh_landed(VesselState &s, bool turned);
void equatorial(const Vessel &v, double &lon, double &lat, double &rad);
double heading(const Vessel &v);
// The position and velocity (relative to the body's centre, global axes) of an entry state
// over the body as it is turned now.
StateVectors state_from_entry(const Body &b, const EntryState &e);

// Why a vessel may not have the name, or empty (world.cpp). Every output writes names as they
// are, so a name must be one that each of them can hold and that a saved scenario reads back.
std::string vessel_name_problem(const std::string &name);

// The host's own vessel lines, as written by the default clbkSaveState (scenario.cpp).
void write_host_lines(const Vessel &v, ScenarioWriter &w);

// The bodies of the solar-system file (solar_system.cpp).
void load_solar_system(World::Impl &w);
// Makes the object of a module-less class. That class is the module-facing part's, which
// installs its maker here as the host's library loads (plain_vessel.cpp): the world itself
// knows no class.
using PlainVesselMaker = VESSEL *(*)(Vessel &v, const ClassFile &cls, int flight_model);
extern PlainVesselMaker plain_vessel_maker;

namespace detail {
extern World::Impl *current;  // set while a world exists
}
// The world the interface functions act on, or null.
inline World::Impl *current_impl() {
  return detail::current;
}

}  // namespace vk::host
