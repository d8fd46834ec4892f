// The timeline of a vesselhost run: every event as a line of text, and optionally as JSON
// lines; the focus vessel's HUD rows are an event whenever they change.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/files.h"
#include "host/world/world.h"

namespace vk::host {

class Timeline {
 public:
  // Text lines go to out (none if null); the HUD is drawn at width x height.
  explicit Timeline(std::FILE *out, int hud_width = 1280, int hud_height = 1024);
  Timeline(const Timeline &) = delete;
  Timeline &operator=(const Timeline &) = delete;

  // JSON lines go to file, which commit() writes whole ("-": standard output).
  void write_events(const std::filesystem::path &file);
  void commit();

  // What the readable lines show (the events file keeps every event): only the summary
  // (quiet), only some event types (only, empty for all), no HUD rows.
  struct Filter {
    bool quiet = false;
    std::vector<std::string> only;
    bool no_hud = false;
  };
  void set_filter(Filter filter) { filter_ = std::move(filter); }
  // Called before each readable line is written (a progress line is erased first).
  void before_line(std::function<void()> f) { before_line_ = std::move(f); }

  // Records every event the world reports, with the vessel's state where it matters (see
  // with_state); the timeline must outlive the world.
  void attach(World &world);
  void record(const Event &e, const std::vector<HudText> *rows = nullptr);
  // Draws the focus vessel's HUD, from the first frame on; a "hud" event when its rows
  // differ from the last ones. While the vessel burns (a thruster set above 0 with
  // propellant), rows that differ only in their numbers (its dV counting down) are shown at
  // most once per simulated second, and their last value when the burn ends.
  void watch_hud(World &world);
  // At the end of the run: HUD rows still held back.
  void finish();

  std::size_t count(std::string_view type) const;  // events of a type recorded so far

  // Whether the readable timeline shows an event (its --quiet and --only filters).
  bool shown(const Event &e) const;

 private:
  std::FILE *out_;
  int hud_width_, hud_height_;
  std::unique_ptr<OutputFile> events_;
  void record_hud(double t);
  World *world_ = nullptr;
  Filter filter_;
  std::function<void()> before_line_;
  std::string hud_vessel_;
  std::vector<HudText> hud_rows_, hud_seen_;  // as last recorded, as last drawn
  double hud_t_ = 0;                          // when hud_rows_ were recorded
  bool hud_held_ = false;                     // hud_seen_ not yet recorded
  std::vector<std::pair<std::string, std::size_t>> counts_;
};

// A JSON string literal: quoted, with quotes, backslashes and control characters escaped and
// bytes that are not UTF-8 taken as Latin-1.
std::string json_string(std::string_view text);
// One JSON object: t, type, vessel, detail, then the event's fields in the table's order, each
// as its kind is written (event_types.h) and, for a HUD event, rows with x, y and text.
std::string event_json(const Event &e, const std::vector<HudText> *rows = nullptr);

// What happened, in words: the last column of the readable line.
std::string event_what(const Event &e);
// The readable line: time, vessel, type and what happened.
std::string event_text(const Event &e);

// A vessel's HUD rows as the simulator would show them now: none before the first frame has
// been flown, when a vessel may not have all its values yet (an empty mass set in its first
// pre-step gives an infinite dV).
std::vector<HudText> hud_as_shown(World &world, const Vessel &vessel, int width, int height);

// The event with what a reader needs to know of the vessel at that moment: for "created",
// "landed", "impact" and "liftoff", the body, altitude, longitude, latitude and speeds (the
// fields an event already has are kept); for an animation, the mesh groups it moves.
Event with_state(const World &world, const Event &e);

// The names of the mesh groups an animation moves, shortened to their stems (numbers
// dropped, each stem once), at most three and a count of the rest: "boom", "wing_inner_panel,
// structure, +3 more".
std::string animation_groups(const Vessel &v, std::size_t animation);

}  // namespace vk::host
