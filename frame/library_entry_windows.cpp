// The library glue's entry on Windows: DllMain, with the instance handle the system passes.
#include <windows.h>

#include "frame/library_glue.h"

// The C++ runtime linked into the module keeps an emergency pool for exceptions on the heap;
// this returns it, so that unloading the module frees what loading it took.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) vk::library_attached(instance);
  if (reason == DLL_PROCESS_DETACH) {
    vk::library_detached();
    __gnu_cxx::__freeres();
  }
  return TRUE;  // every notification succeeds
}
