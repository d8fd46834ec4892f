/*
 * Formats printf-style text in a fixed 512-byte buffer and returns it as a string.
 */
#include "host/run/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace vk::host {

std::string format(const char *fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

}  // namespace vk::host
