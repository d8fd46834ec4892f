// Handles given out to modules: a dense table of slots. A handle is its slot's index and the
// slot's generation, so a handle is checked in constant time without hashing, and a handle of
// something removed (its slot since reused or not) is recognised as stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
      slot = static_cast<std::uint32_t>(size_);
      if ((size_ & (kChunk - 1)) == 0) chunks_.push_back(std::make_unique<Slot[]>(kChunk));
      ++size_;
    }
    Slot &s = entry(slot);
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
    if (slot >= size_) return -1;
    const Slot &s = entry(slot);
    return s.live && key(static_cast<std::uint32_t>(slot), s.generation) == h
               ? static_cast<long>(slot)
               : -1;
  }
  // The value behind a live handle of this table, or null.
  T *find(const void *handle) {
    long i = slot(handle);
    return i < 0 ? nullptr : &entry(static_cast<std::size_t>(i)).value;
  }
  const T *find(const void *handle) const { return const_cast<HandleTable *>(this)->find(handle); }
  // The value in a slot given by slot(), live or not.
  const T &at(std::size_t slot) const { return entry(slot).value; }
  // Whether a slot holds a live handle.
  bool live(std::size_t slot) const { return slot < size_ && entry(slot).live; }
  std::size_t slots() const { return size_; }

  void erase(const void *handle) {
    long i = slot(handle);
    if (i < 0) return;
    Slot &s = entry(static_cast<std::size_t>(i));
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
  // The slots in chunks that are never moved nor grown: a table of millions of handles leaves
  // at most one chunk's room unused, where a vector's doubling leaves up to half.
  static constexpr std::size_t kChunk = 1024;
  Slot &entry(std::size_t slot) { return chunks_[slot / kChunk][slot % kChunk]; }
  const Slot &entry(std::size_t slot) const { return chunks_[slot / kChunk][slot % kChunk]; }
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  std::size_t size_ = 0;
  std::vector<std::uint32_t> free_;
};

}  // namespace vk::host
