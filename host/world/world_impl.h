// The world's inner state, shared by the host's source files.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/world/world.h"

namespace vk::host {

// What a handle given to a module stands for.
struct HandleEntry {
  enum Kind { Propellant, Thruster, ThrusterGroup, Stream, Component } kind;
  Vessel *vessel;
  int index;
};

// The class file of a vessel class.
struct ClassFile {
  struct Entry {
    std::string key, value;
    int line;
  };
  std::filesystem::path path;
  std::string class_name;
  std::string module;                               // empty for a module-less class
  std::vector<Entry> entries;                       // every "key = value" line, in order
  const Entry *find(const std::string &key) const;  // the first with this key (any case)
  std::string value(const std::string &key) const;  // "" if absent
  // The value as a number, fallback if absent; throws InputError (file and line) for a value
  // that is not a finite number.
  double number(const std::string &key, double fallback) const;
};

// The host's reading of one vessel's scenario block.
struct ScenarioReader {
  std::string file;
  std::vector<std::pair<int, std::string>> lines;  // (file line, text without indentation)
  std::size_t next = 0;
  std::string current;  // the buffer handed to the module
  int current_line = 0;
  Vessel *vessel = nullptr;
  std::string error;  // first malformed host line
  int error_line = 0;
};

// The host's own vessel lines as parsed by ParseScenarioLineEx, applied after loading.
struct ParsedState {
  bool has_status = false;
  bool landed = false;
  Body *ref = nullptr;
  VECTOR3 rpos{0, 0, 0}, rvel{0, 0, 0}, arot{0, 0, 0}, vrot{0, 0, 0};
  double longitude = 0, latitude = 0, heading = 0;
  std::vector<std::pair<int, double>> levels;  // propellant index, level
  std::vector<std::string> unknown;            // lines no one knows, kept as read
};

struct ScenarioWriter {
  Vessel *vessel = nullptr;
  std::vector<std::string> lines;  // "KEY value"
};

struct HudCanvas {
  COLORREF colour = 0;
  std::vector<HudText> texts;
};

class HostLight : public LightEmitter {
 public:
  Vessel *vessel = nullptr;
  int index = 0;
};

enum class Phase {
  None,
  ClassSetup,
  LoadState,
  AfterCreation,
  BeforeStep,
  PostStep,
  Hud,
  Key,
  SaveState
};

struct World::Impl {
  World *self = nullptr;
  WorldOptions options;
  std::vector<std::unique_ptr<Body>> bodies;
  std::vector<std::unique_ptr<Vessel>> vessels;
  std::vector<std::unique_ptr<Module>> modules;
  std::vector<std::unique_ptr<HostLight>> lights;
  std::unordered_map<std::uintptr_t, HandleEntry> handles;
  std::uintptr_t next_handle = 0x10000;
  std::unordered_set<const void *> live_vessels;

  double simt = 0;
  double warp = 1;
  long frame = 0;
  bool in_frame = false;
  std::vector<Vessel *> stepping;  // the vessels of the current frame, in creation order
  Vessel *focus = nullptr;

  std::vector<Diagnostic> diagnostics;
  Journal journal;
  int date2int_calls = 0;
  Module *loading = nullptr;  // module whose library is being loaded

  // The vessel whose callback runs, innermost last, with the callback's phase.
  std::vector<std::pair<Vessel *, Phase>> calls;
  ScenarioReader *reader = nullptr;
  ScenarioWriter *writer = nullptr;
  HudCanvas *canvas = nullptr;

  std::vector<std::function<void(const Event &)>> listeners;
  std::vector<std::vector<double>> last_animation_states;  // per vessel, for events

  // ---- helpers
  Vessel *caller() const { return calls.empty() ? nullptr : calls.back().first; }
  Phase phase() const { return calls.empty() ? Phase::None : calls.back().second; }
  void diagnose(const Vessel *v, const std::string &op, const std::string &message);
  void emit(const std::string &type, const Vessel *v, const std::string &detail,
            std::vector<std::pair<std::string, std::string>> fields = {});
  template <class H>
  H new_handle(HandleEntry::Kind kind, Vessel *v, int index) {
    std::uintptr_t id = next_handle++;
    handles[id] = {kind, v, index};
    return reinterpret_cast<H>(id);
  }
  const HandleEntry *lookup(const void *h, HandleEntry::Kind kind) const;
  Body *body(OBJHANDLE h) const;
  Vessel *vessel(OBJHANDLE h) const;
  Body *default_ref() const;

  // ---- class files and modules (module_loader.cpp)
  ClassFile read_class_file(const std::string &class_name) const;  // throws InputError
  Module *load_module(const std::string &name);                    // throws InputError
  void unload_modules();

  // ---- lifetime (world.cpp)
  Vessel &make_vessel(const std::string &name, const ClassFile &cls);  // ovcInit + set-up
  void after_creation(Vessel &v);
  void check_component(Vessel &v, const AnimationComponent &c);
  void destroy(Vessel &v);
  void forget_handles(Vessel &v);
  void run_callback(Vessel &v, Phase phase, const std::function<void(VESSEL2 &)> &body);
  VESSEL2 *object2(Vessel &v);

  // ---- state (placement.cpp)
  void set_landed(Vessel &v, Body &b, double lon, double lat, double heading);
  void set_flying(Vessel &v, Body *ref, VECTOR3 rpos, VECTOR3 rvel, const Mat3 &orientation,
                  VECTOR3 vrot);
  void refresh_landed(Vessel &v);  // position and orientation from the body's rotation
  void equatorial(const Vessel &v, double &lon, double &lat, double &rad) const;
  double heading(const Vessel &v) const;
  void apply_status(Vessel &v, const VESSELSTATUS &vs);
  void apply_state_record(Vessel &v, const StateRecordV2 &rec);

  // ---- scenarios (scenario.cpp)
  void load_vessel_block(Vessel &v, const std::string &file,
                         const std::vector<std::pair<int, std::string>> &lines);
  bool parse_host_line(Vessel &v, const std::string &line, ParsedState &out, std::string &error);
  void write_host_lines(Vessel &v, ScenarioWriter &w);
  std::vector<std::string> save_lines(Vessel &v);
  ScenarioReader *reader_swap(ScenarioReader *r);
  std::vector<std::string> description;  // the scenario's description block, kept as read

  // ---- frames (advance.cpp)
  void advance(double dt);
  void update_bodies();   // every body to the present time
  void report_changes();  // events for animations and streams that started or stopped
  Ephemeris ephemeris() const { return {bodies, options.start_mjd, options.motion}; }
};

// The bodies of the solar-system file (solar_system.cpp).
void load_solar_system(World::Impl &w);
// The object of a module-less class (plain_vessel.cpp).
VESSEL *make_plain_vessel(Vessel &v, const ClassFile &cls);
// A mesh file, or nothing (mesh_file.cpp).
bool read_mesh_file(const std::filesystem::path &file, std::vector<MeshGroup> &groups,
                    std::string &error);

// The world the interface functions act on.
World::Impl *current_impl();

// Shortest text that reads back as the same double.
std::string number(double value);
std::string fixed(double value, int decimals);

}  // namespace vk::host
