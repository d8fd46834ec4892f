/*
 * Formats numbers with snprintf into stack buffers; where the exact value or its sign matters, the
 * text is read back with strtod to decide what to return.
 */
#include "host/world/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vk::host {

std::string number(double value) {
  char buf[64];
  // Seventeen significant digits are enough for every finite double, so the loop ends on an exact
  // text; 0.1 stops at precision 1. NaN equals nothing and simply runs through.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  // Prefer plain decimals over exponents for the magnitudes of a solar system.
  if (std::strchr(buf, 'e') && std::fabs(value) >= 1e-4 && std::fabs(value) < 1e17) {
    char plain[64];
    // 1500 arrives as "1.5e+03" and leaves as "1500", with no decimals.
    for (int decimals = 0; decimals <= 17; ++decimals) {
      std::snprintf(plain, sizeof plain, "%.*f", decimals, value);
      if (std::strtod(plain, nullptr) == value) return plain;
    }
  }
  return buf;
}

std::string significant(double value, int digits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", digits, value);
  return std::strcmp(buf, "-0") == 0 ? "0" : buf;
}

std::string fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  // At two decimals -0.004 prints as "-0.00", which reads as zero, so "0.00" is returned.
  if (std::strcmp(buf, "-0") == 0 || (buf[0] == '-' && std::strtod(buf, nullptr) == 0))
    return buf + 1;  // no negative zero in files
  return buf;
}

std::string counted(std::size_t n, std::string_view noun, std::string_view plural) {
  std::string out = std::to_string(n) + ' ';
  if (n == 1)
    out += noun;
  else if (plural.empty())
    out.append(noun).append("s");
  else
    out += plural;
  return out;
}

}  // namespace vk::host
