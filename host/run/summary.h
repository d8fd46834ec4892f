// The summary of a run: per vessel, where it came from, where it came down and how fast,
// its range of altitude, its top speed and the propellant it used.
#pragma once

#include <string>
#include <vector>

#include "host/run/telemetry.h"
#include "host/world/world.h"

namespace vk::host {

class Summary {
 public:
  // Created, landed and impact events, as they happen.
  void event(const World &world, const Event &e);
  void observe(const World &world);  // at every frame boundary
  // One "summary" event per vessel seen, in creation order, at the world's present time.
  std::vector<Event> report(const World &world) const;

 private:
  struct Landing {
    double t;
    std::string type, body;
    double speed, longitude, latitude;
    bool measured;  // the speed came with the event, else it is the last frame boundary's
  };
  struct Track {
    std::string name, class_name, released_by;
    double created_t = 0;
    bool sampled = false;
    double min_alt = 0, max_alt = 0, top_speed = 0;
    double first_propellant = 0, last_propellant = 0;
    double last_ground_speed = 0;
    std::vector<Landing> landings;
  };
  Track &track(const std::string &name);
  std::vector<Track> tracks_;
};

}  // namespace vk::host
