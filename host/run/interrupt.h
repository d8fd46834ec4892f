// SIGINT, SIGTERM and SIGHUP end a run at the end of the current frame, so that its outputs
// are written whole as of that frame. A second signal ends the program at once, after
// removing the temporary files of outputs not yet written.
#pragma once

namespace vk::host {

void catch_interrupts();
int interrupt_signal();  // the signal received, 0 for none
const char *signal_name(int signal);

}  // namespace vk::host
