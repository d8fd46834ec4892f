/*
 * Lists a library's exports by parsing its bytes, without loading it. The file is read whole, its
 * first bytes choose the ELF or the PE parser, and both parsers go through one bounds-checked
 * reader. Tables that cannot be followed give an empty optional, while a readable table with no
 * exports gives an empty set, so a caller can tell the two apart.
 */
#include "host/validate/export_table.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace vk::validate {

namespace {

using Names = std::optional<std::set<std::string>>;

// The file's bytes read as little-endian numbers; a read that leaves the file fails.
class Bytes {
 public:
  explicit Bytes(const std::string &data) : data_(data) {}
  std::uint64_t size() const { return data_.size(); }
  bool has(std::uint64_t offset, std::uint64_t count) const {
    // Subtracts instead of adding, so that a huge offset or count cannot wrap around. With 100
    // bytes, offset 96 and count 8, the test is 8 <= 4 and fails.
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  template <class T>
  bool read(std::uint64_t offset, T &out) const {
    // On failure `out` keeps its value, so callers that ignore the result see their initial zero.
    if (!has(offset, sizeof(T))) return false;
    std::uint64_t v = 0;
    // The bytes 50 45 00 00 become 0x00004550 whatever the host's byte order. The cast to unsigned
    // char stops bytes above 0x7F from being sign-extended.
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[offset + i])) << (8 * i);
    out = static_cast<T>(v);
    return true;
  }
  // The NUL-terminated string at `offset`; nothing when its end is not before `limit` and
  // the end of the file.
  std::optional<std::string> text(std::uint64_t offset, std::uint64_t limit) const {
    std::uint64_t end = offset;
    while (end < data_.size() && end < limit && data_[end] != '\0') ++end;
    // Also catches an offset past the end of the data, which substr would answer with an
    // exception.
    if (end >= data_.size() || end >= limit) return std::nullopt;
    return data_.substr(offset, end - offset);
  }

 private:
  // A reference, so the string has to outlive the reader.
  const std::string &data_;
};

// ELF64: the section headers, then each dynamic symbol table (SHT_DYNSYM) with its strings.
Names elf_exports(const Bytes &b) {
  constexpr std::uint32_t kDynSym = 11;
  constexpr std::uint16_t kUndefined = 0;
  constexpr int kGlobal = 1, kWeak = 2;
  std::uint8_t cls = 0, endian = 0;
  std::uint64_t shoff = 0;
  std::uint16_t shentsize = 0, shnum = 0;
  // Class 2 is 64-bit and encoding 1 is little-endian; the fixed offsets below hold for that
  // layout only.
  if (!b.read(4, cls) || !b.read(5, endian) || cls != 2 || endian != 1) return std::nullopt;
  // The whole section header table is checked here, which is why the header reads in the loop
  // ignore their results.
  if (!b.read(40, shoff) || !b.read(58, shentsize) || !b.read(60, shnum) || shentsize != 64 ||
      !b.has(shoff, std::uint64_t{shnum} * 64))
    return std::nullopt;
  std::set<std::string> names;
  bool found = false;
  for (std::uint16_t i = 0; i < shnum; ++i) {
    std::uint64_t sh = shoff + std::uint64_t{i} * 64;
    std::uint32_t type = 0, link = 0;
    std::uint64_t offset = 0, size = 0;
    b.read(sh + 4, type);
    b.read(sh + 24, offset);
    b.read(sh + 32, size);
    b.read(sh + 40, link);
    // `link` is the index of the section with the symbol names. Bounding it keeps that header
    // inside the table checked above.
    if (type != kDynSym || link >= shnum) continue;
    std::uint64_t strings = shoff + std::uint64_t{link} * 64, str_offset = 0, str_size = 0;
    b.read(strings + 24, str_offset);
    b.read(strings + 32, str_size);
    std::uint64_t count = size / 24;
    // A symbol entry takes 24 bytes. Checking the full range once covers the unchecked reads in
    // the loop below.
    if (!b.has(offset, count * 24) || str_size == 0 || !b.has(str_offset, str_size))
      return std::nullopt;
    found = true;
    for (std::uint64_t k = 0; k < count; ++k) {
      std::uint64_t sym = offset + k * 24;
      std::uint32_t name = 0;
      std::uint8_t info = 0;
      std::uint16_t section = 0;
      b.read(sym, name);
      b.read(sym + 4, info);
      b.read(sym + 6, section);
      // The binding is the upper four bits: 0x12 gives 1, a global symbol.
      int bind = info >> 4;
      // Undefined symbols are imports, and local ones cannot be linked against from outside.
      if (section == kUndefined || (bind != kGlobal && bind != kWeak)) continue;
      auto text = b.text(str_offset + name, str_offset + str_size);
      if (name >= str_size || !text) return std::nullopt;
      names.insert(*text);
    }
  }
  // No dynamic symbol table at all counts as unreadable, unlike a table that defines nothing
  // global.
  if (!found) return std::nullopt;
  return names;
}

// PE (32 or 64 bit): the export directory, found through the section that holds its address.
Names pe_exports(const Bytes &b) {
  std::uint32_t pe = 0, signature = 0;
  std::uint16_t sections = 0, optional_size = 0, magic = 0;
  // The four bytes at 0x3C hold the offset of the "PE" signature.
  if (!b.read(0x3C, pe) || !b.read(pe, signature) || signature != 0x00004550) return std::nullopt;
  // The COFF header follows the 4-byte signature and is 20 bytes long; the optional header comes
  // right after it.
  std::uint64_t coff = std::uint64_t{pe} + 4, optional = coff + 20;
  if (!b.read(coff + 2, sections) || !b.read(coff + 16, optional_size) || !b.read(optional, magic))
    return std::nullopt;
  std::uint64_t directories_at;
  if (magic == 0x20B)
    directories_at = 112;  // PE32+
  else if (magic == 0x10B)
    directories_at = 96;  // PE32
  else
    return std::nullopt;
  std::uint32_t directories = 0, export_rva = 0, export_size = 0;
  // The number of data directories is stored in the four bytes before the first of them, at 108
  // for PE32+ and 92 for PE32. The export directory is the first entry.
  if (!b.read(optional + directories_at - 4, directories) || optional_size < directories_at)
    return std::nullopt;
  std::set<std::string> names;
  if (directories == 0) return names;
  if (!b.read(optional + directories_at, export_rva) ||
      !b.read(optional + directories_at + 4, export_size))
    return std::nullopt;
  if (export_rva == 0) return names;  // exports nothing

  // A relative virtual address as an offset in the file, through the section holding it.
  std::uint64_t section_table = optional + optional_size;
  // With a section at address 0x1000 whose data starts at 0x400 in the file, address 0x1234
  // becomes offset 0x634. An address beyond the section's raw data exists only in memory and gives
  // nothing.
  auto offset_of = [&](std::uint32_t rva) -> std::optional<std::uint64_t> {
    for (std::uint16_t i = 0; i < sections; ++i) {
      std::uint64_t s = section_table + std::uint64_t{i} * 40;
      std::uint32_t vsize = 0, vaddr = 0, raw_size = 0, raw_at = 0;
      if (!b.read(s + 8, vsize) || !b.read(s + 12, vaddr) || !b.read(s + 16, raw_size) ||
          !b.read(s + 20, raw_at))
        return std::nullopt;
      // A virtual size of zero falls back to the raw size.
      std::uint32_t span = vsize ? vsize : raw_size;
      if (rva >= vaddr && rva - vaddr < span && rva - vaddr < raw_size)
        return std::uint64_t{raw_at} + (rva - vaddr);
    }
    return std::nullopt;
  };
  auto dir = offset_of(export_rva);
  if (!dir) return std::nullopt;
  std::uint32_t base = 0, functions = 0, named = 0, functions_rva = 0, names_rva = 0,
                ordinals_rva = 0;
  if (!b.read(*dir + 16, base) || !b.read(*dir + 20, functions) || !b.read(*dir + 24, named) ||
      !b.read(*dir + 28, functions_rva) || !b.read(*dir + 32, names_rva) ||
      !b.read(*dir + 36, ordinals_rva))
    return std::nullopt;
  // Entries in these tables take at least 4 bytes between them per item, so a count above a
  // quarter of the file is corrupt and is refused before any loop.
  if (functions > b.size() / 4 || named > b.size() / 4) return std::nullopt;
  std::set<std::uint32_t> has_name;
  if (named) {
    auto names_at = offset_of(names_rva), ordinals_at = offset_of(ordinals_rva);
    if (!names_at || !ordinals_at || !b.has(*names_at, std::uint64_t{named} * 4) ||
        !b.has(*ordinals_at, std::uint64_t{named} * 2))
      return std::nullopt;
    // The two arrays run in parallel: name i belongs to the function whose table index is ordinal
    // entry i. That index does not have the base added.
    for (std::uint32_t i = 0; i < named; ++i) {
      std::uint32_t name_rva = 0;
      std::uint16_t index = 0;
      b.read(*names_at + std::uint64_t{i} * 4, name_rva);
      b.read(*ordinals_at + std::uint64_t{i} * 2, index);
      auto name_at = offset_of(name_rva);
      // The directory gives no length for a name, so the end of the file is the limit.
      auto text = name_at ? b.text(*name_at, b.size()) : std::nullopt;
      if (!text) return std::nullopt;
      names.insert(*text);
      has_name.insert(index);
    }
  }
  // Entries exported by ordinal alone count too, as "#ordinal".
  if (functions) {
    auto functions_at = offset_of(functions_rva);
    if (!functions_at || !b.has(*functions_at, std::uint64_t{functions} * 4)) return std::nullopt;
    for (std::uint32_t i = 0; i < functions; ++i) {
      std::uint32_t address = 0;
      b.read(*functions_at + std::uint64_t{i} * 4, address);
      // Address 0 marks an unused slot. With base 5, an unnamed entry at index 2 is listed as
      // "#7"; the sum is widened so that it cannot wrap.
      if (address && !has_name.count(i))
        names.insert("#" + std::to_string(std::uint64_t{base} + i));
    }
  }
  return names;
}

}  // namespace

std::optional<std::set<std::string>> exported_symbols_of(const std::string &data) {
  Bytes b(data);
  // The literal is split because "\x7fE" would take the E as another hex digit. Data shorter than
  // the magic compares unequal, so an empty file ends in the empty optional.
  if (data.compare(0, 4,
                   "\x7f"
                   "ELF") == 0)
    return elf_exports(b);
  if (data.compare(0, 2, "MZ") == 0) return pe_exports(b);
  return std::nullopt;
}

std::optional<std::set<std::string>> exported_symbols(const std::filesystem::path &file) {
  // Binary mode keeps Windows from translating line ends, which would shift every offset.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return exported_symbols_of(data);
}

}  // namespace vk::validate
