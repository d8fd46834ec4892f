// Numbers as the host writes them in files and events.
#pragma once

#include <string>

namespace vk::host {

// Shortest text that reads back as the same double.
std::string number(double value);
// A fixed number of decimals, without a negative zero.
std::string fixed(double value, int decimals);

}  // namespace vk::host
