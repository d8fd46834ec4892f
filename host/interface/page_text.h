// Filling the templates of the pages the host writes (the replay page, a campaign's report):
// text made safe for HTML, and a template's markers replaced.
#pragma once

#include <string>

namespace vk::host {

inline std::string html_text(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Replaces every occurrence of key in text.
inline void fill(std::string &text, const std::string &key, const std::string &value) {
  for (std::size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

}  // namespace vk::host
