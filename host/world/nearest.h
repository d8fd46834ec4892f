// Suggestions for a name that is not known: the valid names, the nearest first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vk::host {

// The candidates ordered by edit distance to name (ignoring case), ties in their given order.
std::vector<std::string> nearest_names(std::string_view name, std::vector<std::string> candidates);

// " (valid: A, B, C)" with the nearest first and at most `shown` names, "" for none.
std::string valid_names(std::string_view name, std::vector<std::string> candidates,
                        std::size_t shown = 12);

}  // namespace vk::host
