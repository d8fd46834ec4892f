/*
 * Saves and loads a vessel's scenario lines through KeyFields, whose pointers reach into the
 * vessel's own fields. Saving picks each line's format by which pointers are null. Loading stores
 * parsed numbers through the same pointers and sets animations last.
 */
#include "frame/scenario_lines.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace vk {

void save_lines(VESSEL2 &vessel, FILEHANDLE scn, const KeyFields *keys, std::size_t count) {
  // The qualified call skips virtual dispatch, so a clbkSaveState override that calls this
  // function is not re-entered.
  vessel.VESSEL2::clbkSaveState(scn);
  char buf[256];
  for (std::size_t i = 0; i < count; ++i) {
    const KeyFields &k = keys[i];
    if (!k.pos) {
      oapiWriteScenario_int(scn, k.key, *k.value);
      continue;
    }
    if (k.second)
      std::snprintf(buf, sizeof buf, "%d %0.4f %0.4f", *k.value, *k.pos, *k.second);
    else
      std::snprintf(buf, sizeof buf, "%d %0.4f", *k.value, *k.pos);
    oapiWriteScenario_string(scn, k.key, buf);
  }
}

void load_lines(VESSEL2 &vessel, FILEHANDLE scn, void *status, const KeyFields *keys,
                std::size_t count) {
  char *line = nullptr;
  while (oapiReadScenario_nextline(scn, line)) {
    const KeyFields *match = nullptr;
    std::size_t key_len = 0;
    for (std::size_t i = 0; i < count && !match; ++i) {
      key_len = std::strlen(keys[i].key);
      // Compares only the key's length, so PL listed before PLD would take PLD's lines.
      if (strncasecmp(line, keys[i].key, key_len) == 0) match = &keys[i];
    }
    if (!match) {
      vessel.ParseScenarioLineEx(line, status);
      continue;
    }
    // Values are kept up to the first that does not parse; the rest keep their fields.
    int value = 0;
    double pos = 0;
    double second = 0;
    const int parsed = std::sscanf(line + key_len, "%d%lf%lf", &value, &pos, &second);
    if (parsed >= 1) *match->value = value;
    if (parsed >= 2 && match->pos) *match->pos = pos;
    if (parsed >= 3 && match->second) *match->second = second;
  }
  // Runs after the whole block, so a repeated key shows its last value and an absent one its
  // field's current position.
  for (std::size_t i = 0; i < count; ++i) {
    const KeyFields &k = keys[i];
    if (k.pos && k.anim) vessel.SetAnimation(*k.anim, *k.pos);
    if (k.second && k.second_anim) vessel.SetAnimation(*k.second_anim, *k.second);
  }
}

}  // namespace vk
