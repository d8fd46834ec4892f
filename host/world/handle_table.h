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

  // The slot of a live handle of this table, or -1. Slots are dense from 0 and a slot is
  // reused only after its handle is erased, so a caller may keep its own data by slot.
  long slot(const void *handle) const {
    auto h = reinterpret_cast<std::uintptr_t>(handle);
    if ((h & 3) != Tag) return -1;
    std::uintptr_t slot = (h >> 2) & kSlotMask;
    if (slot >= slots_.size()) return -1;
    const Slot &s = slots_[slot];
    return s.live && key(static_cast<std::uint32_t>(slot), s.generation) == h
               ? static_cast<long>(slot)
               : -1;
  }
  // The value behind a live handle of this table, or null.
  T *find(const void *handle) {
    long i = slot(handle);
    return i < 0 ? nullptr : &slots_[static_cast<std::size_t>(i)].value;
  }
  const T *find(const void *handle) const { return const_cast<HandleTable *>(this)->find(handle); }
  // The value in a slot given by slot(), live or not.
  const T &at(std::size_t slot) const { return slots_[slot].value; }
  // Whether a slot holds a live handle.
  bool live(std::size_t slot) const { return slot < slots_.size() && slots_[slot].live; }
  std::size_t slots() const { return slots_.size(); }

  void erase(const void *handle) {
    long i = slot(handle);
    if (i < 0) return;
    Slot &s = slots_[static_cast<std::size_t>(i)];
    s.live = false;
    s.value = T{};
    ++s.generation;
    free_.push_back(static_cast<std::uint32_t>(i));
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
