/*
 * Builds a command line that a shell splits back into the same words: shell_command quotes each
 * word with shell_word and puts blanks between them.
 */
#include "host/campaign/shell_words.h"

namespace vk::host::campaign {

std::string shell_word(const std::string &word) {
  // An empty word is not plain; it becomes '' and so keeps its place.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789@%+=:,./_-") == std::string::npos;
  if (plain) return word;
  std::string out = "'";
  // Single quotes allow no escapes, so a quote closes them, stands escaped and reopens them: a'b
  // becomes 'a'\''b'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string shell_command(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) out += (out.empty() ? "" : " ") + shell_word(w);
  return out;
}

}  // namespace vk::host::campaign
