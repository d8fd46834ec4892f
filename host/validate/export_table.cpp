#include "host/validate/export_table.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace vk::validate {

namespace {

// A read of `count` objects of T at `offset`, or null when it leaves the file.
template <class T>
const T *at(const std::string &data, std::uint64_t offset, std::uint64_t count = 1) {
  if (offset > data.size() || count > (data.size() - offset) / sizeof(T)) return nullptr;
  return reinterpret_cast<const T *>(data.data() + offset);
}

}  // namespace

std::optional<std::set<std::string>> exported_symbols(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto *eh = at<Elf64_Ehdr>(data, 0);
  if (!eh || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 ||
      eh->e_ident[EI_CLASS] != ELFCLASS64 || eh->e_shentsize != sizeof(Elf64_Shdr))
    return std::nullopt;
  const auto *sh = at<Elf64_Shdr>(data, eh->e_shoff, eh->e_shnum);
  if (!sh) return std::nullopt;
  std::set<std::string> names;
  bool found = false;
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh->e_shnum) continue;
    const Elf64_Shdr &strings = sh[sh[i].sh_link];
    std::uint64_t count = sh[i].sh_size / sizeof(Elf64_Sym);
    const auto *sym = at<Elf64_Sym>(data, sh[i].sh_offset, count);
    const char *strtab = at<char>(data, strings.sh_offset, strings.sh_size);
    if (!sym || !strtab || strings.sh_size == 0) return std::nullopt;
    found = true;
    for (std::uint64_t k = 0; k < count; ++k) {
      int bind = ELF64_ST_BIND(sym[k].st_info);
      if (sym[k].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (sym[k].st_name >= strings.sh_size) return std::nullopt;
      names.insert(std::string(strtab + sym[k].st_name,
                               strnlen(strtab + sym[k].st_name, strings.sh_size - sym[k].st_name)));
    }
  }
  if (!found) return std::nullopt;
  return names;
}

}  // namespace vk::validate
