// Command lines printed for the user to paste into a POSIX shell: every word quoted as the
// shell needs it, so that a folder with a blank or a quote in its name is one word.
#pragma once

#include <string>
#include <vector>

namespace vk::host::campaign {

// A word as a POSIX shell reads it: itself when it is plain, else in single quotes.
std::string shell_word(const std::string &word);
// The words each quoted, joined by blanks.
std::string shell_command(const std::vector<std::string> &words);

}  // namespace vk::host::campaign
