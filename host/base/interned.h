// Set-up records that many vessels hand over alike (animation components, thruster
// definitions), kept once per world. A vessel holds a pointer to the stored copy; a copy
// never changes and lives as long as the world, so what a vessel was handed stays as it was
// handed even if the module later changes its own record.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vk::host {

// The exact contents of a record as bytes: two records share a copy only if every field is
// the same to the bit (so 0 and -0, or two NaNs with different payloads, stay apart).
class RecordKey {
 public:
  template <class T>
  requires std::is_trivially_copyable_v<T> RecordKey &operator<<(const T &field) {
    bytes_.append(reinterpret_cast<const char *>(&field), sizeof field);
    return *this;
  }
  template <class T>
  RecordKey &operator<<(const std::vector<T> &list) {
    *this << list.size();
    for (const T &x : list) *this << x;
    return *this;
  }
  void clear() { bytes_.clear(); }
  std::string_view view() const { return bytes_; }

 private:
  std::string bytes_;
};

// For T, `void write_key(RecordKey &, const T &)` writes every field that makes it what it
// is, field by field (so that no padding counts).
template <class T>
class Interned {
 public:
  // The stored copy equal to value, stored now if there was none.
  const T *get(const T &value) {
    key_.clear();
    write_key(key_, value);
    auto it = copies_.find(key_.view());
    if (it == copies_.end())
      it = copies_.emplace(std::string(key_.view()), std::make_unique<const T>(value)).first;
    return it->second.get();
  }
  std::size_t size() const { return copies_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  RecordKey key_;  // scratch, kept so that a look-up allocates nothing
  std::unordered_map<std::string, std::unique_ptr<const T>, Hash, std::equal_to<>> copies_;
};

}  // namespace vk::host
