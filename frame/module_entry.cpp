/*
 * Turns one fixed date, not the module's own DATE, into the version.
 */
#include "frame/module_entry.h"

namespace vk {

int module_version() {
  static const int version = Date2Int("Aug 30 2010");
  return version;
}

}  // namespace vk
