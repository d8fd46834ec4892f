// The texts of a mission's scenario and script, and the numbers a campaign's path names in
// them: read, and set in place, every other byte kept as it was.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/campaign/campaign_file.h"

namespace vk::host::campaign {

class MissionInputs {
 public:
  MissionInputs(const std::string &scenario, const std::string &script);

  // The numbers the path names; throws std::invalid_argument saying why it matches nothing.
  std::vector<double> get(const Path &path) const;
  // Sets them (as many as get() gives); returns the line of the scenario or script it changed.
  int set(const Path &path, const std::vector<double> &values);
  // The vessel's radial, along-track and cross-track unit vectors, from its RPOS and RVEL.
  std::array<std::array<double, 3>, 3> local_frame(const std::string &vessel) const;

  std::string scenario() const { return join(scenario_); }
  std::string script() const { return join(script_); }

 private:
  struct Word {
    std::size_t line, start, length;
  };
  std::vector<Word> words(const Path &path) const;
  static std::string join(const std::vector<std::string> &lines);
  std::vector<std::string> scenario_, script_;
};

}  // namespace vk::host::campaign
