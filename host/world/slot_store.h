// Values kept by slot number in chunks that never move: a record elsewhere may refer to its
// value for its whole life while the store grows, and values of neighbouring slots lie side
// by side, so that a walk over many of them reads memory in order.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vk::host {

template <class T, unsigned ChunkBits = 8>
class SlotStore {
 public:
  // The value of a slot, made (default-constructed) with its chunk on first use.
  T &operator[](std::size_t slot) {
    const std::size_t chunk = slot >> ChunkBits;
    while (chunks_.size() <= chunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
    return chunks_[chunk][slot & (kChunk - 1)];
  }
  // The value of a slot already made.
  const T &at(std::size_t slot) const { return chunks_[slot >> ChunkBits][slot & (kChunk - 1)]; }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << ChunkBits;
  std::vector<std::unique_ptr<T[]>> chunks_;
};

}  // namespace vk::host
