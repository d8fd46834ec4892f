// A module's own scenario lines, declared once as data and used for saving and loading.
//
//   constexpr vk::ScenarioKey<tavrin_b> kKeys[] = {
//       vk::integer_key("PLD", &tavrin_b::payload_released),
//       vk::mechanism_key("SLP", &tavrin_b::slp_state, &tavrin_b::slp_pos, &tavrin_b::anim_slp,
//                         &tavrin_b::hga_pos, &tavrin_b::anim_hga),
//       vk::mechanism_key("ANT", &tavrin_b::ant_state, &tavrin_b::ant_pos, &tavrin_b::anim_ant)};
//   void clbkSaveState(FILEHANDLE scn) override { vk::save_lines(*this, scn, kKeys); }
//   void clbkLoadStateEx(FILEHANDLE scn, void *status) override {
//     vk::load_lines(*this, scn, status, kKeys);
//   }
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/api/api.h"

namespace vk {

// One key: an integer line ("%d", written with oapiWriteScenario_int) when pos is null,
// otherwise a state with one position ("%d %0.4f") or two ("%d %0.4f %0.4f").
// Each position may name the animation that shows it; loading sets those animations.
template <class V>
struct ScenarioKey {
  const char *key;
  std::int32_t V::*value;
  double V::*pos = nullptr;
  UINT V::*anim = nullptr;
  double V::*second = nullptr;
  UINT V::*second_anim = nullptr;
};

template <class V>
constexpr ScenarioKey<V> integer_key(const char *key, std::int32_t V::*value) {
  return {key, value};
}

template <class V>
constexpr ScenarioKey<V> mechanism_key(const char *key, std::int32_t V::*state, double V::*pos,
                                       UINT V::*anim, double V::*second = nullptr,
                                       UINT V::*second_anim = nullptr) {
  return {key, state, pos, anim, second, second_anim};
}

// Type-erased view of one key on one vessel object.
struct KeyFields {
  const char *key;
  std::int32_t *value;
  double *pos;     // null: integer line
  double *second;  // null: one position
  const UINT *anim;
  const UINT *second_anim;
};

// Writes the host's own lines (VESSEL2::clbkSaveState), then one line per key in order.
void save_lines(VESSEL2 &vessel, FILEHANDLE scn, const KeyFields *keys, std::size_t count);

// Reads the vessel's block: the first key whose letters start the line (any case) takes
// its values from right after the key, up to the first that does not parse; other lines
// go to ParseScenarioLineEx. Afterwards every named animation is set to its position,
// in key order.
void load_lines(VESSEL2 &vessel, FILEHANDLE scn, void *status, const KeyFields *keys,
                std::size_t count);

template <class V, std::size_t N>
void bind_keys(V &vessel, const ScenarioKey<V> (&keys)[N], KeyFields (&out)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    const ScenarioKey<V> &k = keys[i];
    out[i] = {k.key,
              &(vessel.*k.value),
              k.pos ? &(vessel.*k.pos) : nullptr,
              k.second ? &(vessel.*k.second) : nullptr,
              k.anim ? &(vessel.*k.anim) : nullptr,
              k.second_anim ? &(vessel.*k.second_anim) : nullptr};
  }
}

template <class V, std::size_t N>
void save_lines(V &vessel, FILEHANDLE scn, const ScenarioKey<V> (&keys)[N]) {
  KeyFields fields[N];
  bind_keys(vessel, keys, fields);
  save_lines(vessel, scn, fields, N);
}

template <class V, std::size_t N>
void load_lines(V &vessel, FILEHANDLE scn, void *status, const ScenarioKey<V> (&keys)[N]) {
  KeyFields fields[N];
  bind_keys(vessel, keys, fields);
  load_lines(vessel, scn, status, fields, N);
}

}  // namespace vk
