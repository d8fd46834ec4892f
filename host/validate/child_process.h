// Running a piece of work in a child process, with a time limit: the validator's isolation.
// On this platform the child is a fork of the validator; another platform runs it its own way
// behind the same function.
#pragma once

#include <functional>
#include <string>

namespace vk::validate {

struct ChildEnd {
  std::string message;  // everything the child wrote to its channel
  bool exited = false;  // exited by itself (with `exit_code`)
  int exit_code = 0;
  int signal = 0;          // the signal that ended it, 0 if none
  bool timed_out = false;  // killed at the time limit
};

// Runs `work` in a child process; it writes its report to the file descriptor it is given.
// The child is killed when it runs longer than `time_limit` seconds.
ChildEnd run_in_child(const std::function<void(int channel)> &work, double time_limit);

}  // namespace vk::validate
