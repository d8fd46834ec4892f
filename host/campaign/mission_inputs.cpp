/*
 * Keeps a mission's two texts as lines and finds, reads or overwrites the numbers a path names in
 * them. Reading and writing both go through words(), which turns a path into the line, start and
 * length of its numbers or throws std::invalid_argument with the reason, so get() and set() agree
 * on count and order. No model of the mission is built: set() splices digits into the stored lines
 * and join() reassembles them. The local frame is computed from the lines as they stand, so it
 * follows earlier calls of set().
 */
#include "host/campaign/mission_inputs.h"

#include <strings.h>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "host/world/numbers.h"

namespace vk::host::campaign {

namespace {

// N line ends give N + 1 entries: "a\nb\n" becomes "a", "b", "". join() depends on that last entry
// to restore the final line end, and the result is never empty, even for an empty text. A '\r'
// stays in its line.
std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));  // after the last line end: usually empty
  return lines;
}

struct Span {
  std::size_t start, length;
};

// The blank-separated words of a line; a script's stop at its comment.
std::vector<Span> spans(const std::string &line, bool script) {
  std::vector<Span> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // '#' starts a comment only at the start of a word; in "3#x" it is part of the word.
    if (i >= line.size() || (script && line[i] == '#')) break;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    out.push_back({start, i - start});
  }
  return out;
}

// The whole word must be a finite number: "12abc" fails because strtod stops early, "nan" and
// "1e999" fail isfinite. value may be overwritten even when the result is false.
bool read_number(const std::string &text, double &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

std::string trimmed(const std::string &line) {
  std::size_t a = line.find_first_not_of(" \t\r"), b = line.find_last_not_of(" \t\r");
  return a == std::string::npos ? "" : line.substr(a, b - a + 1);
}

}  // namespace

MissionInputs::MissionInputs(const std::string &scenario, const std::string &script)
    : scenario_(split_lines(scenario)), script_(split_lines(script)) {}

std::string MissionInputs::join(const std::vector<std::string> &lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

std::vector<MissionInputs::Word> MissionInputs::words(const Path &path) const {
  std::vector<Word> out;
  if (path.script) {
    if (path.script_line > static_cast<int>(script_.size()) ||
        (path.script_line == static_cast<int>(script_.size()) && script_.back().empty()))
      throw std::invalid_argument("the script has no line " + std::to_string(path.script_line));
    std::size_t n = static_cast<std::size_t>(path.script_line - 1);
    std::vector<Span> w = spans(script_[n], true);
    if (w.size() < 3 || script_[n].compare(w[0].start, w[0].length, "at") != 0)
      throw std::invalid_argument("the script's line " + std::to_string(path.script_line) +
                                  " is not an action (at TIME ...)");
    // In "at 100 warp 10" the time is w[1] and the value is the last word, 10. A value needs a
    // fourth word, so that the action's own name is never taken for it.
    const Span &s = path.time ? w[1] : w.back();
    double v;
    if (!path.time && (w.size() < 4 || !read_number(script_[n].substr(s.start, s.length), v)))
      throw std::invalid_argument("the script's line " + std::to_string(path.script_line) +
                                  " ends in no number to set");
    out.push_back({n, s.start, s.length});
    return out;
  }
  // The ship's block: from its "name:class" line in the ships block to its END.
  bool in_ships = false, in_block = false, found_vessel = false;
  std::string current;
  for (std::size_t n = 0; n < scenario_.size(); ++n) {
    std::string t = trimmed(scenario_[n]);
    if (!in_ships) {
      in_ships = t == "BEGIN_SHIPS";
      continue;
    }
    if (t == "END_SHIPS") break;
    if (!in_block) {
      // Between blocks, a line without a colon is skipped; "Capsule:Pod" opens the block of
      // Capsule.
      std::size_t colon = t.find(':');
      if (colon == std::string::npos) continue;
      current = t.substr(0, colon);
      in_block = true;
      // Remembered past the block's end, to tell an unknown vessel from a known one without the
      // key in the final errors.
      found_vessel = found_vessel || current == path.vessel;
      continue;
    }
    if (t == "END") {
      in_block = false;
      continue;
    }
    if (current != path.vessel) continue;
    // Keys match in any letter case, vessel names only exactly. The first line with the key
    // settles the result: it returns or throws, and later ones are not looked at.
    std::vector<Span> w = spans(scenario_[n], false);
    if (w.empty() ||
        strcasecmp(scenario_[n].substr(w[0].start, w[0].length).c_str(), path.key.c_str()) != 0)
      continue;
    const std::string &line = scenario_[n];
    // from skips a prefix inside the word: for "0:0.95" it is 2, so set() replaces 0.95 and leaves
    // "0:" alone.
    auto number_at = [&](const Span &s, std::size_t from) {
      double v;
      if (!read_number(line.substr(s.start + from, s.length - from), v))
        throw std::invalid_argument("the scenario's line " + std::to_string(n + 1) + " (" +
                                    trimmed(line) + ") has no number at \"" +
                                    line.substr(s.start, s.length) + "\"");
      out.push_back({n, s.start + from, s.length - from});
    };
    if (strcasecmp(path.key.c_str(), "PRPLEVEL") == 0) {
      // index:level pairs; the field is the resource's index
      for (std::size_t i = 1; i < w.size(); ++i) {
        std::string word = line.substr(w[i].start, w[i].length);
        std::size_t colon = word.find(':');
        if (colon == std::string::npos) continue;
        // The index is compared as text and need not follow the order of the pairs: with "0:0.5
        // 3:0.9", field 3 gives 0.9 and no field gives both.
        if (!path.field || word.substr(0, colon) == std::to_string(*path.field))
          number_at(w[i], colon + 1);
      }
      if (out.empty())
        throw std::invalid_argument("the scenario's " + path.vessel + " has no level of resource " +
                                    (path.field ? std::to_string(*path.field) : "any") +
                                    " on its PRPLEVEL line");
      return out;
    }
    if (path.field) {
      // w[0] is the key, so field N is w[N]: "RPOS 1 2 3" has four words and takes fields 1 to 3.
      if (*path.field >= static_cast<int>(w.size()))
        throw std::invalid_argument("the scenario's line " + std::to_string(n + 1) + " (" +
                                    trimmed(line) + ") has no field " +
                                    std::to_string(*path.field));
      number_at(w[static_cast<std::size_t>(*path.field)], 0);
    } else {
      for (std::size_t i = 1; i < w.size(); ++i) number_at(w[i], 0);
      if (out.empty())
        throw std::invalid_argument("the scenario's line " + std::to_string(n + 1) + " (" +
                                    trimmed(line) + ") holds no number");
    }
    return out;
  }
  if (!found_vessel)
    throw std::invalid_argument("the scenario has no vessel \"" + path.vessel + "\"");
  throw std::invalid_argument("the scenario's " + path.vessel + " has no " + path.key + " line");
}

std::vector<double> MissionInputs::get(const Path &path) const {
  std::vector<double> values;
  for (const Word &w : words(path)) {
    const std::string &line = path.script ? script_[w.line] : scenario_[w.line];
    double v = 0;
    read_number(line.substr(w.start, w.length), v);
    values.push_back(v);
  }
  return values;
}

int MissionInputs::set(const Path &path, const std::vector<double> &values) {
  // words() throws rather than return nothing, and its words all lie on one line, so front() gives
  // the line for all of them. Too few values throw std::out_of_range at the last word, which is
  // set first, before any text has changed; surplus values are ignored.
  std::vector<Word> ws = words(path);
  std::vector<std::string> &lines = path.script ? script_ : scenario_;
  // From the last word back, so that the earlier words keep their places.
  for (std::size_t i = ws.size(); i-- > 0;)
    lines[ws[i].line].replace(ws[i].start, ws[i].length, number(values.at(i)));
  return static_cast<int>(ws.front().line) + 1;
}

std::array<std::array<double, 3>, 3> MissionInputs::local_frame(const std::string &vessel) const {
  Path rpos, rvel;
  rpos.vessel = rvel.vessel = vessel;
  rpos.key = "RPOS";
  rvel.key = "RVEL";
  std::vector<double> r = get(rpos), v = get(rvel);
  if (r.size() != 3 || v.size() != 3)
    throw std::invalid_argument("the scenario's " + vessel + " has no RPOS and RVEL of 3 numbers");
  auto cross = [](const std::vector<double> &a, const std::vector<double> &b) {
    return std::vector<double>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                               a[0] * b[1] - a[1] * b[0]};
  };
  auto unit = [&](std::vector<double> a) {
    double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    // Written as a negation so that a NaN length is refused as well.
    if (!(n > 0))
      throw std::invalid_argument("the scenario's " + vessel +
                                  " has no local frame: its RPOS and RVEL are parallel or zero");
    return std::array<double, 3>{a[0] / n, a[1] / n, a[2] / n};
  };
  // Along-track is cross-track x radial, so it is perpendicular to the position and need not point
  // along the velocity. With r = (2, 0, 0) and v = (1, 3, 0), r x v = (0, 0, 6): radial is (1, 0,
  // 0), cross-track (0, 0, 1) and along-track (0, 1, 0).
  std::array<double, 3> radial = unit(r), cross_track = unit(cross(r, v));
  std::vector<double> rr(radial.begin(), radial.end()), cc(cross_track.begin(), cross_track.end());
  return {radial, unit(cross(cc, rr)), cross_track};
}

}  // namespace vk::host::campaign
