// What every module does when the system attaches and detaches its library: hand the host
// its instance handle, and keep an exit function if the module exports one.
#include <dlfcn.h>

#include "frame/api/api.h"

namespace {

HINSTANCE instance = nullptr;
FARPROC exit_function = nullptr;

// The module's base address: its instance handle.
HINSTANCE own_instance() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&own_instance), &info)) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

__attribute__((constructor)) void attach() {
  instance = own_instance();
  InitLib(instance);
  exit_function = GetProcAddress(instance, "ExitModule");
  if (!exit_function) exit_function = GetProcAddress(instance, "opcDLLExit");
}

__attribute__((destructor)) void detach() {
  if (exit_function) reinterpret_cast<void (*)(HINSTANCE)>(exit_function)(instance);
}

}  // namespace
