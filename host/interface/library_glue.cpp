// The library functions a module's glue calls while its library is loaded and unloaded:
// InitLib with its own handle, the look-up of its exports, and Date2Int.
#include <cstdio>
#include <cstring>

#include "host/interface/call.h"
#include "host/platform/platform.h"

namespace vk::host {

namespace {
Module *module_of(HINSTANCE h) {
  World::Impl *w = current_impl();
  if (!w) return nullptr;
  if (w->loading && (!w->loading->instance || w->loading->instance == h)) return w->loading;
  for (auto &m : w->registry.modules())
    if (m->instance == h) return m.get();
  return nullptr;
}
}  // namespace

void record_proc_lookup(void *instance, const char *name) {
  World::Impl *w = current_impl();
  if (!w) return;
  auto h = static_cast<HINSTANCE>(instance);
  record(*w, w->journal, "GetProcAddress", static_cast<const void *>(h),
         std::string(name ? name : ""));
  if (!h || !name) return;
  if (Module *m = module_of(h)) m->proc_lookups.emplace_back(name);
}

namespace {
// The platform layer reports a module's calls here from before the first module loads.
[[maybe_unused]] const bool recorders_installed = [] {
  platform::module_call_recorders = {record_text_colour, record_text_out, record_proc_lookup};
  return true;
}();
}  // namespace

}  // namespace vk::host

using namespace vk::host;

extern "C" {

void InitLib(HINSTANCE hModule) {
  World::Impl *w = current_impl();
  if (!w) return;
  if (Module *m = w->loading) {
    m->instance = hModule;
    ++m->init_lib_calls;
  }
  record(*w, w->journal, "InitLib", static_cast<const void *>(hModule));
}

int Date2Int(const char *date) {
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (World::Impl *w = current_impl()) {
    ++w->date2int_calls;
    record(*w, w->journal, "Date2Int", std::string(date ? date : ""));
  }
  if (!date) return 0;
  char mon[4] = {};
  int day = 0, year = 0;
  if (std::sscanf(date, "%3s %d %d", mon, &day, &year) != 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(mon, months[i]) == 0) return year * 10000 + (i + 1) * 100 + day;
  return 0;
}

}  // extern "C"
