// The head-up status block: remaining velocity change and the key hints still open.
#pragma once

#include <cstddef>

#include "frame/api/api.h"

namespace vk {

// A hint row of a module: its line factor (168, 184 or 200), text, and when it is shown.
template <class V>
struct HintRow {
  int line;
  const char *text;
  bool (*shown)(const V &);
};

struct StatusLine {
  int line;
  const char *text;
};

// Draws "Remaining dV" at line factor 152 and then the given lines.
void draw_status_block(const VESSEL &vessel, const HUDPAINTSPEC &hps, HDC hdc,
                       PROPELLANT_HANDLE tank, double exhaust_velocity, const StatusLine *lines,
                       std::size_t count);

template <class V, std::size_t N>
void draw_status_block(const V &vessel, const HUDPAINTSPEC &hps, HDC hdc, PROPELLANT_HANDLE tank,
                       double exhaust_velocity, const HintRow<V> (&rows)[N]) {
  StatusLine shown[N];
  std::size_t count = 0;
  for (const HintRow<V> &row : rows)
    if (row.shown(vessel)) shown[count++] = {row.line, row.text};
  draw_status_block(vessel, hps, hdc, tank, exhaust_velocity, shown, count);
}

}  // namespace vk
