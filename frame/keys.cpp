/*
 * Rejects releases before reading kstate, then rejects presses with either Shift held.
 */
#include "frame/keys.h"

namespace vk {

bool key_acts(bool down, const char *kstate) {
  if (!down) return false;
  const bool shift = (kstate[OAPI_KEY_LSHIFT] & 0x80) || (kstate[OAPI_KEY_RSHIFT] & 0x80);
  return !shift;
}

}  // namespace vk
