// The headless host: a world of bodies and vessels that loads vessel modules and drives
// them as the simulator does. One world exists at a time; the interface functions act on it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/input_error.h"
#include "host/base/journal.h"
#include "host/physics/body.h"
#include "host/world/callback_context.h"
#include "host/world/events.h"
#include "host/world/vessel_record.h"

namespace vk::host {

// The longest vessel name, in bytes, that the scenario reader and oapiCreateVessel take. A
// module names a craft it releases in at most 255 bytes (frame/release.cpp), and the host adds
// "-2" to a name that is taken: well above that, so that no release is refused for its name's
// length, and small enough that a save of many vessels stays readable.
inline constexpr std::size_t kMaxVesselName = 1024;

struct WorldOptions {
  // Installation roots searched in order for Config/, Meshes/, Modules/ and Scenarios/;
  // empty: default_roots().
  std::vector<std::filesystem::path> roots;
  bool journal = false;  // record every call (tests); off for long runs
  bool motion = true;    // gravity, thrust, drag and touchdown move the vessels
  // Threads that fly the vessels in a frame with motion (0: one per processor). The modules'
  // callbacks stay on the thread that steps the world; any number gives the same result.
  int physics_threads = 1;
  int flight_model = 1;        // 0 simple, 1 realistic
  std::string system = "Sol";  // Config/<system>.cfg holds the bodies
  double start_mjd = 51544.5;
};

struct KeyMods {
  bool shift = false;        // left Shift (0x2A)
  bool right_shift = false;  // right Shift (0x36)
  bool control = false;      // left Control (0x1D)
};

class Module;

class World {
 public:
  explicit World(WorldOptions options);
  ~World();  // every vessel destroyed through ovcExit, then every module unloaded
  World(const World &) = delete;
  World &operator=(const World &) = delete;

  // ---- Vessels
  // The world hands its vessels out read-only: only the world and the interface its modules
  // call write a vessel's record; everything else asks the world (the operations below).
  // As from a scenario: class set-up, clbkLoadStateEx with these lines, clbkAfterCreation.
  // Throws InputError (file "<test>") for an unknown class or missing module.
  const Vessel &add_vessel(const std::string &name, const std::string &class_name,
                           const std::vector<std::string> &lines = {});
  // As oapiCreateVessel: class set-up, the state of the record, clbkAfterCreation.
  const Vessel *create_vessel(const std::string &name, const std::string &class_name,
                              const VESSELSTATUS &status);
  void remove_vessel(const Vessel &vessel);  // ovcExit now
  const Vessel *find_vessel(std::string_view name) const;
  const Vessel &vessel(std::string_view name) const;  // throws if absent
  std::vector<const Vessel *> vessels() const;        // creation order
  const Vessel *focus() const;
  void set_focus(const Vessel &vessel);
  // A thruster group's level, as the user sets it (through the vessel's interface).
  void set_thruster_group_level(const Vessel &vessel, THGROUP_TYPE type, double level);

  // ---- Bodies
  Body *find_body(std::string_view name) const;
  Body &add_body(Body body);
  void remove_body(std::string_view name);
  std::vector<Body *> bodies() const;

  // ---- Placement (tests): set a vessel's state directly.
  void place_landed(const Vessel &vessel, Body &body, double longitude, double latitude,
                    double heading);
  void place_flying(const Vessel &vessel, Body &ref, VECTOR3 rpos, VECTOR3 rvel,
                    VECTOR3 arot = {0, 0, 0}, VECTOR3 vrot = {0, 0, 0});

  // ---- Scenarios
  void load_scenario(const std::filesystem::path &file);  // throws InputError
  void load_scenario_text(const std::string &text, const std::string &file_name);
  std::string scenario_text();  // the whole world as a scenario
  // Why the vessel's state (or the date) lies beyond what a scenario file may hold, so that
  // a save would not load again; empty when within.
  std::string beyond_file_bounds(const Vessel &vessel) const;
  void save_scenario(const std::filesystem::path &file);             // written whole or not at all
  std::vector<std::string> save_vessel_lines(const Vessel &vessel);  // its block, without name/END
  std::filesystem::path find_file(const std::filesystem::path &relative) const;  // empty if none
  // The vessel classes of the installation: the class files under Config/Vessels, named by
  // their path there without ".cfg", sorted.
  std::vector<std::string> class_names() const;

  // ---- Frames
  void step(double frame_length);  // one frame of frame_length x time acceleration
  // One frame that ends at sim_time exactly (later than now): a frame shortened so that its
  // end falls on a time asked for.
  void step_until(double sim_time);
  void run_until(double sim_time, double frame_length);
  double sim_time() const;
  double mjd() const;
  long frame() const;
  double time_acceleration() const;
  void set_time_acceleration(double warp);

  // ---- Input and display
  int key_event(const Vessel &vessel, DWORD key, bool down, KeyMods mods = {});
  int press_key(const Vessel &vessel, DWORD key, KeyMods mods = {}) {
    return key_event(vessel, key, true, mods);
  }
  // The rows the vessel drew; pixels, if given, receives the bitmap that the system drew them
  // on (0x00BBGGRR, top row first; empty where the host records text without drawing it).
  std::vector<HudText> draw_hud(const Vessel &vessel, int width, int height,
                                std::vector<std::uint32_t> *pixels = nullptr);

  // ---- Observability
  const std::vector<Diagnostic> &diagnostics() const;
  void clear_diagnostics();
  Journal &journal();  // calls made outside any vessel's callback (library glue, ...)
  int date2int_calls() const;
  std::vector<const Module *> modules() const;
  const Module &load_module(const std::string &name);  // loaded once; throws InputError
  void on_event(std::function<void(const Event &)> listener);

  struct Impl;  // the world's parts (world_impl.h), for the host's own sources

 private:
  friend Impl *current_impl();
  void step_frame(double dt, double end);
  std::unique_ptr<Impl> impl_;
};

// A loaded module library.
class Module {
 public:
  std::string name;
  std::filesystem::path path;
  void *library = nullptr;  // the system's handle of the loaded library
  HINSTANCE instance = nullptr;
  int init_lib_calls = 0;
  std::vector<std::string> proc_lookups;  // GetProcAddress names, in order
  VESSEL *(*ovcInit)(OBJHANDLE, int) = nullptr;
  void (*ovcExit)(VESSEL *) = nullptr;
  const char *(*ModuleDate)() = nullptr;
  int (*GetModuleVersion)() = nullptr;
};

// The default installation roots: $VK_ROOT (folders separated by ':'), else the installation
// that holds the host's library (a build tree, an unpacked archive or an installation prefix).
std::vector<std::filesystem::path> default_roots();

}  // namespace vk::host
