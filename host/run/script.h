// Scripts for vesselhost runs: timed actions, one per line, performed between frames.
//   # comment
//   at 0    key Tavrin-B K          a key press for a vessel (shift+K, rshift+K, ctrl+K)
//   at 12.5 warp 10                 time acceleration
//   at 20   focus Tavrin-A          input focus
//   at 30   thrust Rocket main 1    thruster group level (main, retro, hover or a type number)
//   at 60   save /tmp/mid.scn       the scenario as it stands
//   at 90   stop                    ends the run, its outputs written
//   when Courier-SRC altitude < 20000 save mid.scn    once, when the condition first holds
//   every 600 save run-%t.scn       at 600, 1200, ... s; %t is the time
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/condition.h"
#include "host/world/world.h"

namespace vk::host {

struct ScriptAction {
  enum Kind { Key, Warp, Focus, Thrust, Save, Stop } kind = Key;
  // at T: once at time T; when CONDITION: once, at the first boundary where it holds;
  // every T: at T, 2T, 3T, ...
  enum Trigger { At, When, Every } trigger = At;
  double t = 0;                        // at: the time; every: the interval
  std::optional<Condition> condition;  // when
  int line = 0;                        // line of the script file
  std::string vessel;                  // key, focus, thrust
  DWORD key = 0;                       // key
  KeyMods mods;                        // key
  double value = 0;                    // warp factor, thrust level
  THGROUP_TYPE group = THGROUP_MAIN;   // thrust
  std::string file;                    // save; "%t" stands for the time of the save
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

// A save's file name with "%t" replaced by the time t: its whole seconds padded with zeros to
// the digits of the run's end, and as many decimals as the action's time or interval needs
// (a `when` save: to the millisecond), so that the names are distinct and sort in time.
std::string save_file_name(const ScriptAction &a, double t, double end);

// Runs a script's actions in file order at each frame boundary: an `at` action at the first
// boundary at which the simulation time has reached its time (it waits for the `at` actions
// before it), an `every` action at each multiple of its interval, a `when` action at the first
// boundary at which its condition holds.
class ScriptRunner {
 public:
  // report receives an event for every action the host does not report itself (warp,
  // focus, thrust, save, stop, a condition that holds); key presses appear as the host's own
  // "key" events.
  ScriptRunner(Script script, std::function<void(const Event &)> report = {});

  // Performs every action now due. Throws InputError (script file and line) for an action
  // naming a vessel that does not exist or cannot do what is asked.
  void run_due(World &world);
  // The frame length the run flies with and its end (fly_script() sets them), for the warnings on
  // time acceleration and the times in file names; with strict, a warning is an error naming
  // the script file and line.
  void set_frame_length(double frame_length) { frame_length_ = frame_length; }
  void set_end(double end) { end_ = end; }
  void set_strict(bool strict) { strict_ = strict; }
  // The run also stops at the first boundary where this condition (--until's) holds.
  void stop_when(Condition condition) { until_ = std::move(condition); }

  bool stopped() const { return stopped_; }  // a `stop`, or the --until condition held
  bool until_pending() const { return until_ && !stopped_; }
  // The earliest time after now at which an `at` or `every` action is due (HUGE_VAL for
  // none): the frame before it is shortened so that a boundary falls on it.
  double next_time() const;
  std::size_t pending() const;  // `at` actions not run
  // A warning for each `when` line whose condition never held, naming the vessels in it that
  // never existed.
  std::vector<Event> never_held(const World &world) const;
  double last_time() const;  // time of the last `at` action, 0 for none

 private:
  void perform(World &world, const ScriptAction &a);
  void check_warp(World &world, const ScriptAction &a);
  Script script_;
  std::vector<long> runs_;  // per action: how often it ran
  std::optional<Condition> until_;
  std::function<void(const Event &)> report_;
  double frame_length_ = 0, end_ = 0;
  bool strict_ = false, stopped_ = false;
};

// Bounds on what a run accepts, so that its state stays finite and every frame advances the
// simulation time.
inline constexpr double kMinWarp = 1e-3, kMaxWarp = 1e6;    // time acceleration
inline constexpr double kMinFrame = 1e-6, kMaxFrame = 1e3;  // frame length, seconds
inline constexpr double kMaxSimTime = 1e10;                 // seconds, about 317 years
inline constexpr long kDefaultMaxFrames = 1'000'000'000;

// Why a flight ended.
enum class FlightEnd { Reached, Stopped, Interrupted, MaxFrames };

// A scripted run: flies the world to sim time `until` in frames of frame_length (times the time
// acceleration), at most max_frames of them, or until the script stops or a signal asks to
// stop. The frame before `until` or a timed action's time is shortened so that a boundary
// falls on it exactly. At every frame boundary, the first and the last included: the due
// actions, then boundary().
// Throws std::runtime_error naming the time when a frame does not advance the time, and
// naming the vessel when its state is no longer one a scenario file holds (not finite, or
// beyond the reader's bounds).
FlightEnd fly_script(World &world, ScriptRunner &runner, double until, double frame_length,
                     const std::function<void()> &boundary = {},
                     long max_frames = kDefaultMaxFrames);

}  // namespace vk::host
