// Exact extremes of a run: quantities of the flight data followed at every frame boundary,
// per vessel (first, last, least and greatest value and when), and conditions checked at every
// boundary for whether they ever held. Sampled telemetry can miss a peak between its rows;
// this cannot, and costs no file of rows.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/run/condition.h"
#include "host/world/flight_data.h"
#include "host/world/world.h"

namespace vk::host {

class Extremes {
 public:
  // Quantities by the names quantity_named knows; throws std::invalid_argument naming one it
  // does not.
  Extremes(const std::vector<std::string> &quantities, std::vector<Condition> conditions);
  void observe(World &world);  // at every frame boundary, the first and last included

  // {"quantities": {NAME: {VESSEL: {first, last, min, max, t_first, t_last, t_min, t_max,
  //   frames}}}, "conditions": [{condition, held, t, unseen}]}: a vessel is listed under a
  // quantity once it had a finite value of it; t is when a condition first held (null if never);
  // unseen names the vessels of the condition that never existed.
  nlohmann::ordered_json json() const;

 private:
  struct Track {
    double first = 0, last = 0, min = 0, max = 0;
    double t_first = 0, t_last = 0, t_min = 0, t_max = 0;
    long frames = 0;
    void add(double t, double v);
  };
  struct Followed {
    std::string name;
    Quantity quantity;
    std::vector<std::pair<std::string, Track>> vessels;  // in the order they first had a value
  };
  struct Ever {
    Condition condition;
    bool held = false;
    double since = 0;
  };
  std::vector<Followed> followed_;
  std::vector<Ever> ever_;
};

}  // namespace vk::host
