// The four exports of a vessel module, from one line in the module's source:
//   VESSELKIT_MODULE(tavrin_b, "Sep 23 2010")
#pragma once

#include <new>

#include "frame/api/api.h"

#ifdef _WIN32
#define VK_EXPORT extern "C" __declspec(dllexport)
#else
#define VK_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vk {
// Date2Int("Aug 30 2010"), computed on the first call and cached module-wide.
int module_version();
}  // namespace vk

#define VESSELKIT_MODULE(CLASS, DATE)                             \
  VK_EXPORT VESSEL *ovcInit(OBJHANDLE hvessel, int flightmodel) { \
    return new (std::nothrow) CLASS(hvessel, flightmodel);        \
  }                                                               \
  VK_EXPORT void ovcExit(VESSEL *vessel) {                        \
    delete static_cast<CLASS *>(vessel);                          \
  }                                                               \
  VK_EXPORT const char *ModuleDate() {                            \
    return DATE;                                                  \
  }                                                               \
  VK_EXPORT int GetModuleVersion() {                              \
    return vk::module_version();                                  \
  }
