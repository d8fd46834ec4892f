// The timeline of a vesselhost run: every event as a line of text, and optionally as JSON
// lines; the focus vessel's HUD rows are an event whenever they change.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/interface/files.h"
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

  // Records every event the world reports; the timeline must outlive the world.
  void attach(World &world);
  void record(const Event &e, const std::vector<HudText> *rows = nullptr);
  // Draws the focus vessel's HUD, from the first frame on; a "hud" event when its rows
  // differ from the last ones.
  void watch_hud(World &world);

  std::size_t count(std::string_view type) const;  // events of a type recorded so far

 private:
  std::FILE *out_;
  int hud_width_, hud_height_;
  std::unique_ptr<OutputFile> events_;
  std::string hud_vessel_;
  std::vector<HudText> hud_rows_;
  std::vector<std::pair<std::string, std::size_t>> counts_;
};

// A JSON string literal: quoted, with quotes, backslashes and control characters escaped and
// bytes that are not UTF-8 taken as Latin-1.
std::string json_string(std::string_view text);
// One JSON object: t, type, vessel, detail, the event's fields (numbers and booleans bare,
// everything else as strings) and, for a HUD event, rows with x, y and text.
std::string event_json(const Event &e, const std::vector<HudText> *rows = nullptr);
// The readable line: time, vessel, type and what happened.
std::string event_text(const Event &e);

}  // namespace vk::host
