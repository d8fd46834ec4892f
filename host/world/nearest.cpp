// Ordering names by how near they are to a mistyped one.
#include "host/world/nearest.h"

#include <algorithm>
#include <cctype>

namespace vk::host {

namespace {

// Levenshtein distance, case-insensitive.
std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the distance table, reused: after pass i, row[j] is the distance from the first i
  // characters of a to the first j of b. It starts as the row for an empty a, where j insertions
  // are needed.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      // The casts matter: std::tolower is undefined for a negative char.
      bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                  std::tolower(static_cast<unsigned char>(b[j - 1]));
      // For "ab" and "b" the row goes from {0, 1} to {1, 1} to {2, 1}, so the distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> nearest_names(std::string_view name, std::vector<std::string> candidates) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const std::string &a, const std::string &b) {
                     return distance(name, a) < distance(name, b);
                   });
  return candidates;
}

std::string valid_names(std::string_view name, std::vector<std::string> candidates,
                        std::size_t shown) {
  if (candidates.empty()) return "";
  std::vector<std::string> sorted = nearest_names(name, std::move(candidates));
  std::string out = " (valid: ";
  // With A, B and C and shown = 2 the text is " (valid: A, B, ...)".
  for (std::size_t i = 0; i < sorted.size() && i < shown; ++i) out += (i ? ", " : "") + sorted[i];
  if (sorted.size() > shown) out += ", ...";
  return out + ")";
}

}  // namespace vk::host
