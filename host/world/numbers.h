// Numbers as the host writes them in files and events.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vk::host {

// Shortest text that reads back as the same double.
std::string number(double value);
// To the significant digits given (printf's %g, whose default is 6, as messages show a limit
// or a value), "nan", "inf" or "-inf" on every platform, without a negative zero.
std::string significant(double value, int digits = 6);
// A fixed number of decimals, without a negative zero.
std::string fixed(double value, int decimals);
// A count with its noun agreeing: "1 warning", "3 warnings" (plural: the noun with an s, or as
// given).
std::string counted(std::size_t n, std::string_view noun, std::string_view plural = {});

}  // namespace vk::host
