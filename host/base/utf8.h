// UTF-8 as the host's outputs need it: names are refused unless valid, and other text a module
// hands over is written with each byte that is not part of a valid sequence replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vk::host {

// Length of the valid UTF-8 sequence at s[i], 0 if there is none.
inline std::size_t utf8_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t len = c >= 0xF0 && c <= 0xF4  ? 4
                    : c >= 0xE0 && c < 0xF0 ? 3
                    : c >= 0xC2 && c < 0xE0 ? 2
                                            : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  unsigned char c1 = byte(i + 1);
  if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
  if (c == 0xED && c1 >= 0xA0) return 0;  // surrogates
  if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
  if (c == 0xF4 && c1 >= 0x90) return 0;  // beyond U+10FFFF
  return len;
}

// How many bytes at s[i], where no valid sequence is (utf8_length is 0), one U+FFFD stands
// for: the longest start of a sequence there, at least one byte. Browsers' decoders and the
// JSON library's replacement count the same way, so every output shows a text alike.
inline std::size_t invalid_utf8_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  const std::size_t len = c >= 0xF0 && c <= 0xF4  ? 4
                          : c >= 0xE0 && c < 0xF0 ? 3
                          : c >= 0xC2             ? 2
                                                  : 1;
  if (c >= 0xF5) return 1;
  std::size_t k = 1;
  for (; k < len && i + k < s.size(); ++k) {
    const unsigned char b = byte(i + k);
    unsigned char low = 0x80, high = 0xBF;
    if (k == 1 && c == 0xE0) low = 0xA0;
    if (k == 1 && c == 0xED) high = 0x9F;
    if (k == 1 && c == 0xF0) low = 0x90;
    if (k == 1 && c == 0xF4) high = 0x8F;
    if (b < low || b > high) break;
  }
  return k;
}

// The text with each stretch that is not UTF-8 replaced by U+FFFD.
inline std::string utf8_replaced(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (std::size_t len = utf8_length(s, i)) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      i += invalid_utf8_length(s, i);
    }
  }
  return out;
}

inline bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = utf8_length(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace vk::host
