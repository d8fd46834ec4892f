// What every module does when the system attaches and detaches its library: hand the host
// its instance handle, and keep an exit function if the module exports one. The entry that
// the system calls differs per system (library_entry_posix.cpp, library_entry_windows.cpp);
// it passes the library's own instance handle.
#pragma once

namespace vk {
void library_attached(void *instance);
void library_detached();
}  // namespace vk
