// Text made with printf's conversions, for the lines of reports and summaries.
#pragma once

#include <string>

namespace vk::host {

// printf's conversions (mingw's C99 printf on Windows, whose checks GCC knows as gnu_printf);
// the text is cut at 511 characters.
#ifdef __MINGW32__
std::string format(const char *fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
#endif

}  // namespace vk::host
