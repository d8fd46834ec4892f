// The blank-separated words of a line of an input file, and numbers read from them, without
// a stream per line: files of many lines (meshes, scenarios of many vessels) are read often.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace vk::host {

// The blanks of isspace in the C locale, which input files are read in.
inline bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without the blanks at its front.
inline std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  return text;
}

// A copy of the text without the blanks at either end.
inline std::string trim(std::string_view text) {
  text = skip_blanks(text);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The next blank-separated word of text, taken off its front; empty at the end.
inline std::string_view next_word(std::string_view &text) {
  text = skip_blanks(text);
  std::size_t n = 0;
  while (n < text.size() && !blank(text[n])) ++n;
  std::string_view word = text.substr(0, n);
  text.remove_prefix(n);
  return word;
}

// The whole word as a finite number, as strtod reads it. The word must lie in a
// NUL-terminated string (a number ends at the blank or NUL after it). Plain decimal numbers,
// nearly all of a file, are read by from_chars, which rounds as strtod does and is faster.
inline bool finite_number(std::string_view word, double &out) {
  const char *last = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), last, out);
  if (ec == std::errc() && ptr == last) return std::isfinite(out);
  char *end = nullptr;
  out = std::strtod(word.data(), &end);
  return !word.empty() && end == last && std::isfinite(out);
}

}  // namespace vk::host
