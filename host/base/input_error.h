// An error in an input file, naming the file and line, and the column where one is known
// ("drop.script:3:22: expected ...").
#pragma once

#include <stdexcept>
#include <string>

namespace vk::host {

class InputError : public std::runtime_error {
 public:
  InputError(std::string file, int line, const std::string &message, int column = 0);
  const std::string file;
  const int line;
  const int column;          // from 1; 0 for none
  const std::string reason;  // the message without the file, line and column
};

}  // namespace vk::host
