#include "host/campaign/random.h"

#include <cmath>

namespace vk::host::campaign {

std::uint64_t splitmix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint64_t run_seed(std::uint64_t campaign_seed, std::uint64_t index) {
  return splitmix64(splitmix64(campaign_seed) ^ index) >> 11;
}

double Draws::uniform() {
  state_ += 0x9E3779B97F4A7C15ull;
  return static_cast<double>(splitmix64(state_) >> 11) * 0x1.0p-53;
}

double Draws::normal() {
  // Box-Muller, one value per pair of uniforms so that each draw takes a fixed share of the
  // stream.
  double u = 1 - uniform();  // in (0, 1]
  double v = uniform();
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
}

}  // namespace vk::host::campaign
