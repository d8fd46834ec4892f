// Filling the templates of the pages the host writes (the replay page, a campaign's report):
// text made safe for HTML, and a template's markers replaced.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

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

// JSON text that can sit inside a script element whatever its strings hold: every '<' is
// written as \u003c, so that no "</script", "<!--" or "<script" is left in it. Outside
// strings JSON has no '<', so the text reads back as the same value.
inline std::string script_json(const std::string &json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out;
}

// The template with each marker replaced by its value, in one pass over the template: a
// value is never searched again, so a marker inside one (a title that reads "@RECORD@")
// stays as written.
inline std::string fill(
    const std::string &page_template,
    std::initializer_list<std::pair<std::string_view, std::string_view>> markers) {
  std::string out;
  out.reserve(page_template.size());
  std::size_t at = 0;
  while (at < page_template.size()) {
    bool replaced = false;
    for (const auto &[key, value] : markers)
      if (!key.empty() && page_template.compare(at, key.size(), key) == 0) {
        out += value;
        at += key.size();
        replaced = true;
        break;
      }
    if (!replaced) out += page_template[at++];
  }
  return out;
}

}  // namespace vk::host
