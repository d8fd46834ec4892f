// The library glue's entry on POSIX systems: constructor and destructor functions, with the
// library's base address as its instance handle.
#include <dlfcn.h>

#include "frame/library_glue.h"

namespace {

void *own_base() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&own_base), &info)) return nullptr;
  return info.dli_fbase;
}

__attribute__((constructor)) void attach() {
  vk::library_attached(own_base());
}

__attribute__((destructor)) void detach() {
  vk::library_detached();
}

}  // namespace
