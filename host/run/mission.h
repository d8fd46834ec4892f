// A demo mission: one bundled scenario flown with its script to the script's last action,
// watched at every frame boundary and judged on the world at its end. Each subsystem folder
// holds its own mission (mission.cpp) and registers it here; the demo, the mission tests and
// any listing of missions read this registry.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/world/registrations.h"
#include "host/world/world.h"

namespace vk::host {

// What a mission achieved, one line per goal.
struct Report {
  bool ok = true;
  std::vector<std::pair<bool, std::string>> lines;
  void check(bool done, std::string text) {
    ok = ok && done;
    lines.emplace_back(done, std::move(text));
  }
};

class Mission {
 public:
  virtual ~Mission() = default;
  virtual void event(const Event &) {}
  virtual void observe(World &) {}  // at every frame boundary
  virtual Report report(World &world) = 0;
};

// A line that the scenario saved at the mission's end holds in a vessel's block.
struct SavedLine {
  std::string vessel;
  std::string line;  // the start of the line
};

struct MissionEntry {
  int order;          // place in the demo, lowest first
  std::string title;  // "Twin observatory probes"
  std::string name;   // Scenarios/Demo/<name>.scn flown with Demo/<name>.script
  std::unique_ptr<Mission> (*make)();
  // What the mission shows, for the mission tests: parts of the lines of its report in the
  // demo; and of a scripted run, parts of its event lines and lines of the scenario it saves.
  std::vector<std::string> goals;
  std::vector<std::string> events;
  std::vector<SavedLine> saved;

  std::string scenario() const { return "Demo/" + name + ".scn"; }
  std::string script() const { return "Demo/" + name + ".script"; }
};

// Registers a mission at start-up, at its order in the demo; a mission.cpp holds one at
// namespace scope.
struct MissionRegistration {
  explicit MissionRegistration(MissionEntry entry) {
    const int place = entry.order;
    registered<MissionEntry>().add(place, std::move(entry));
  }
};

// Every registered mission, in demo order.
inline const std::vector<MissionEntry> &missions() {
  return registered<MissionEntry>().entries();
}

template <class M>
std::unique_ptr<Mission> make_mission() {
  return std::make_unique<M>();
}

}  // namespace vk::host
