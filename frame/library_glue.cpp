/*
 * Keeps the instance handle and an optional exit function at attach, for the call made at detach.
 */
#include "frame/library_glue.h"

#include "frame/api/api.h"

namespace vk {
namespace {

HINSTANCE own_instance = nullptr;
FARPROC exit_function = nullptr;

}  // namespace

void library_attached(void *instance) {
  own_instance = static_cast<HINSTANCE>(instance);
  InitLib(own_instance);
  exit_function = GetProcAddress(own_instance, "ExitModule");
  // The second name is looked up only when the first is not exported; with neither, detach does
  // nothing.
  if (!exit_function) exit_function = GetProcAddress(own_instance, "opcDLLExit");
}

void library_detached() {
  if (exit_function) reinterpret_cast<void (*)(HINSTANCE)>(exit_function)(own_instance);
}

}  // namespace vk
