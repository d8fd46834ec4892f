// Buffered key events as the vessels take them.
#pragma once

#include "frame/api/api.h"

namespace vk {
// True for a key press with neither Shift key held (bit 0x80 of entry 0x2A or 0x36).
bool key_acts(bool down, const char *kstate);
}  // namespace vk
