// Conditions of scripts and of --until: tests of vessels' flight data quantities (any
// quantity_named() knows), joined with `and` and `or`.
//   Courier-SRC altitude < 20000
//   Courier-SRC landed
//   (Probe-A altitude >= 1e6 or Probe-B landed) and not Probe-A landed
// `and` binds tighter than `or`; `not` tighter than both.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/world/flight_data.h"
#include "host/world/world.h"

namespace vk::host {

// A condition read from text. Its tests keep the values of the frame boundary before, so
// that the time a test became true is interpolated between the two boundaries.
class Condition {
 public:
  enum class Compare { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

  // Reads the condition that starts at column `from` (0-based) of text. Returns the column
  // where the condition ends: the end of the text, or the first word after a complete
  // condition that is not "and", "or" or ")" (a script's action). Throws InputError naming
  // file, line and the column (from 1) with what was expected there.
  static Condition parse(std::string_view text, std::size_t from, const std::string &file, int line,
                         std::size_t &end);
  // The whole text as one condition: what follows a complete condition, other than "and" or
  // "or", is an error naming its column.
  static Condition parse_whole(std::string_view text, const std::string &file, int line);

  struct Outcome {
    bool holds = false;
    double since = 0;  // when it became true: interpolated between the boundaries
  };
  // Evaluates the condition at the current frame boundary. A vessel that does not exist
  // makes its tests false.
  Outcome evaluate(World &world);

  const std::string &text() const { return text_; }
  // Vessels named in the condition that never existed at any boundary it was evaluated at.
  std::vector<std::string> never_seen() const;

 private:
  struct Node {
    enum Kind { Test, And, Or, Not } kind = Test;
    int a = -1, b = -1;  // operands (And, Or: both; Not: a)
    std::string vessel;
    Quantity quantity;
    std::optional<Compare> compare;  // none: a true-or-false quantity (landed)
    double number = 0;
    // The test at the last boundary, for the interpolation.
    bool had_value = false, held = false, seen = false;
    double value = 0, t = 0;
  };
  Outcome evaluate(World &world, int node);
  Outcome test(World &world, Node &n);

  std::vector<Node> nodes_;
  int root_ = -1;
  std::string text_;
  friend class ConditionReader;
};

}  // namespace vk::host
