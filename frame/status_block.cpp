/*
 * Draws the remaining velocity change and the caller's lines as one text column, whose rows scale
 * with the screen height and whose origin shifts on wide screens.
 */
#include "frame/status_block.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vk {
namespace {

constexpr double kScalePerPixel = 0.00130208;
constexpr double kWideThreshold = 0.7284;  // height / width below this: wide screen
constexpr int kMargin = 11;
constexpr int kDvLine = 152;
constexpr COLORREF kColour = 0x7DFF7D;

void draw_row(HDC hdc, int x, int y, const char *text) {
  TextOutA(hdc, x, y, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

void draw_status_block(const VESSEL &vessel, const HUDPAINTSPEC &hps, HDC hdc,
                       PROPELLANT_HANDLE tank, double exhaust_velocity, const StatusLine *lines,
                       std::size_t count) {
  const double s = kScalePerPixel * hps.H;
  int x0 = 0;
  int y0 = 0;
  // 1920 by 1080 gives 0.5625, so x0 = 10 * 30 = 300 and y0 = -101; 1280 by 1024 gives 0.8 and
  // leaves both at 0.
  if (static_cast<double>(hps.H) / hps.W < kWideThreshold) {
    // 64-bit product: no overflow for any width the host may pass.
    x0 = static_cast<int>(10 * ((16LL * hps.W) / 1024));
    y0 = static_cast<int>(-72 * s);
  }
  const int x = x0 + kMargin;
  // The cast truncates: at height 768 s is just under 1, so factor 152 lands on row 151 when y0 is
  // 0.
  const auto line_y = [&](int factor) { return y0 + static_cast<int>(factor * s); };

  SetTextColor(hdc, kColour);

  const double m_empty = vessel.GetEmptyMass();
  const double m_prop = vessel.GetPropellantMass(tank);
  // The rocket equation: an empty tank makes the ratio 1 and the result 0.
  const double dv = exhaust_velocity * std::log((m_empty + m_prop) / m_empty);

  char buf[256];
  std::snprintf(buf, sizeof buf, "Remaining dV %0.2f m/s", dv);
  draw_row(hdc, x, line_y(kDvLine), buf);

  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%s", lines[i].text);
    draw_row(hdc, x, line_y(lines[i].line), buf);
  }
}

}  // namespace vk
