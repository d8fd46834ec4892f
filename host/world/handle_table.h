// Handles given out to modules: a dense table of slots. A handle is its slot's index and the
// slot's generation, so a handle is checked in constant time without hashing, and a handle of
// something removed (its slot since reused or not) is recognised as stale.
#pragma once

#include <cstdint>
#include <vector>

namespace vk::host {

// Tag sets a handle's two low bits, so handles of tables with different tags never collide
// with each other, nor with the (aligned) address of an object.
template <class T, unsigned Tag>
class HandleTable {
  static_assert(Tag > 0 && Tag < 4);

 public:
  std::uintptr_t insert(T value) {
    std::uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot &s = slots_[slot];
    s.value = value;
    s.live = true;
    return key(slot, s.generation);
  }

  // The value behind a live handle of this table, or null.
  T *find(const void *handle) {
    auto h = reinterpret_cast<std::uintptr_t>(handle);
    if ((h & 3) != Tag) return nullptr;
    std::uintptr_t slot = (h >> 2) & kSlotMask;
    if (slot >= slots_.size()) return nullptr;
    Slot &s = slots_[slot];
    return s.live && key(static_cast<std::uint32_t>(slot), s.generation) == h ? &s.value : nullptr;
  }
  const T *find(const void *handle) const { return const_cast<HandleTable *>(this)->find(handle); }

  void erase(const void *handle) {
    if (!find(handle)) return;
    std::uint32_t slot = (reinterpret_cast<std::uintptr_t>(handle) >> 2) & kSlotMask;
    Slot &s = slots_[slot];
    s.live = false;
    s.value = T{};
    ++s.generation;
    free_.push_back(slot);
  }

 private:
  static constexpr unsigned kSlotBits = sizeof(std::uintptr_t) >= 8 ? 30 : 20;
  static constexpr std::uintptr_t kSlotMask = (std::uintptr_t{1} << kSlotBits) - 1;

  static std::uintptr_t key(std::uint32_t slot, std::uint32_t generation) {
    return (static_cast<std::uintptr_t>(generation) << (kSlotBits + 2)) |
           (static_cast<std::uintptr_t>(slot) << 2) | Tag;
  }

  struct Slot {
    T value{};
    std::uint32_t generation = 0;
    bool live = false;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace vk::host
