// Scripts for vesselhost runs: timed actions, one per line, performed between frames.
//   # comment
//   at 0    key Tavrin-B K          a key press for a vessel (shift+K, rshift+K, ctrl+K)
//   at 12.5 warp 10                 time acceleration
//   at 20   focus Tavrin-A          input focus
//   at 30   thrust Rocket main 1    thruster group level (main, retro, hover or a type number)
//   at 60   save /tmp/mid.scn       the scenario as it stands
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/world/world.h"

namespace vk::host {

struct ScriptAction {
  enum Kind { Key, Warp, Focus, Thrust, Save } kind = Key;
  double t = 0;
  int line = 0;                       // line of the script file
  std::string vessel;                 // key, focus, thrust
  DWORD key = 0;                      // key
  KeyMods mods;                       // key
  double value = 0;                   // warp factor, thrust level
  THGROUP_TYPE group = THGROUP_MAIN;  // thrust
  std::string file;                   // save
};

struct Script {
  std::string file;                   // the name errors give
  std::vector<ScriptAction> actions;  // in file order
};

// Throws InputError naming the file and line for a malformed line.
Script parse_script(std::string_view text, const std::string &file);
Script read_script(const std::filesystem::path &file);

// What the timeline calls a thruster group: its script name ("main"), or its type number and
// meaning ("10 (translate left)").
std::string group_name(THGROUP_TYPE type);
// What a group type does: "main", "pitch up", ..., "user" or its number.
std::string group_meaning(THGROUP_TYPE type);

// The longest step (frame length x time acceleration) at which a touchdown on the body is
// placed within a metre: the step's chord departs from the path by g h^2 / 8 at most.
double exact_touchdown_step(const Body &body);

// "K", "shift+K", "ctrl+shift+K", ...: the key's scan code and modifiers; false if unknown.
bool parse_key(std::string_view text, DWORD &key, KeyMods &mods);
// The key's name ("K") for a scan code, or empty.
std::string key_name(DWORD key);

// Runs a script's actions in file order, each at the first frame boundary at which the
// simulation time has reached its time; an action waits for the ones before it.
class ScriptRunner {
 public:
  // report receives an event for every action the host does not report itself (warp,
  // focus, thrust, save); key presses appear as the host's own "key" events.
  ScriptRunner(Script script, std::function<void(const Event &)> report = {});

  // Performs every action now due. Throws InputError (script file and line) for an action
  // naming a vessel that does not exist or cannot do what is asked.
  void run_due(World &world);
  // The frame length the run flies with (fly() sets it), for the warnings on time
  // acceleration; with strict, a warning is an error naming the script file and line.
  void set_frame_length(double frame_length) { frame_length_ = frame_length; }
  void set_strict(bool strict) { strict_ = strict; }
  std::size_t pending() const { return script_.actions.size() - next_; }
  double last_time() const;  // time of the last action, 0 for none

 private:
  void perform(World &world, const ScriptAction &a);
  Script script_;
  void check_warp(World &world, const ScriptAction &a);
  std::size_t next_ = 0;
  std::function<void(const Event &)> report_;
  double frame_length_ = 0;
  bool strict_ = false;
};

// Bounds on what a run accepts, so that its state stays finite and every frame advances the
// simulation time.
inline constexpr double kMinWarp = 1e-3, kMaxWarp = 1e6;    // time acceleration
inline constexpr double kMinFrame = 1e-6, kMaxFrame = 1e3;  // frame length, seconds
inline constexpr double kMaxSimTime = 1e10;                 // seconds, about 317 years
inline constexpr long kDefaultMaxFrames = 1'000'000'000;

// Why a flight ended.
enum class FlightEnd { Reached, Interrupted, MaxFrames };

// Flies the world to sim time `until` in frames of frame_length (times the time
// acceleration), at most max_frames of them, or until a signal asks to stop. At every
// frame boundary, the first and the last included: the due actions, then boundary().
// Throws std::runtime_error naming the time when a frame does not advance the time, and
// naming the vessel when its state is no longer one a scenario file holds (not finite, or
// beyond the reader's bounds).
FlightEnd fly(World &world, ScriptRunner &runner, double until, double frame_length,
              const std::function<void()> &boundary = {}, long max_frames = kDefaultMaxFrames);

}  // namespace vk::host
