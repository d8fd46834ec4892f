/*
 * Composes the what() text as file, line, column and message, and keeps the same parts as separate
 * fields.
 */
#include "host/base/input_error.h"

namespace vk::host {

// The base is built before the members, so file_ is still whole there; a line of 0 drops the
// column too.
InputError::InputError(std::string file_, int line_, const std::string &message, int column_)
    : std::runtime_error(file_ + (line_ > 0 ? ":" + std::to_string(line_) : "") +
                         (line_ > 0 && column_ > 0 ? ":" + std::to_string(column_) : "") + ": " +
                         message),
      file(std::move(file_)),
      line(line_),
      column(column_),
      reason(message) {}

}  // namespace vk::host
