// The library glue's entry on Windows: DllMain, with the instance handle the system passes.
#include <windows.h>

#include "frame/library_glue.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vk::library_attached(instance);
  if (reason == DLL_PROCESS_DETACH) vk::library_detached();
  return TRUE;  // every notification succeeds
}
