// The campaign's random numbers: a run's seed from the campaign's seed and the run's index
// alone, and the stream of draws a run's seed starts. Written out here (splitmix64, Box-Muller)
// rather than taken from <random>, whose distributions differ between standard libraries, so
// that a run draws the same values on every system.
#pragma once

#include <cstdint>

namespace vk::host::campaign {

std::uint64_t splitmix64(std::uint64_t x);

// The run's seed: 53 bits, so that it stays exact as a JSON number in any reader.
std::uint64_t run_seed(std::uint64_t campaign_seed, std::uint64_t index);

class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  double uniform();  // in [0, 1)
  double normal();   // mean 0, standard deviation 1

 private:
  std::uint64_t state_;
};

}  // namespace vk::host::campaign
