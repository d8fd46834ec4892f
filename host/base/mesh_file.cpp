// Reads the host's text mesh files (format in mesh_file.h). Anything the reader cannot use
// is refused with the file and line, so that a broken mesh never reaches a picture.
#include "host/base/mesh_file.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "host/base/words.h"

namespace vk::host {

namespace {

constexpr long kMaxGroups = 100000;

// Reads n finite numbers and nothing after them.
template <std::size_t N>
bool numbers(std::string_view words, std::array<double, N> &out) {
  // A missing word comes back empty, which finite_number refuses, so too few numbers fail here and
  // too many fail at the return.
  for (double &x : out)
    if (!finite_number(next_word(words), x)) return false;
  return next_word(words).empty();
}

// A whole number at the front of words (after blanks), taken off it.
bool whole_number(std::string_view &words, long &out) {
  words = skip_blanks(words);
  char *end = nullptr;
  // strtol needs no length because words lies in a NUL-terminated line. It stops at the first
  // character that is no digit, and what follows stays in words for the caller to check or use.
  out = std::strtol(words.data(), &end, 10);
  if (end == words.data()) return false;
  words.remove_prefix(static_cast<std::size_t>(end - words.data()));
  return true;
}

}  // namespace

bool read_mesh_file(const std::filesystem::path &file, std::vector<MeshGroup> &groups,
                    std::string &error) {
  groups.clear();
  std::ifstream in(file);
  std::string line;
  int n = 0;
  long declared = -1;
  int version = 0;
  // Every refusal goes through here, so groups read before the bad line are dropped as well. n is
  // the line last read, 0 if the file did not open.
  auto fail = [&](const std::string &why) {
    error = file.string() + ":" + std::to_string(n) + ": " + why;
    groups.clear();
    return false;
  };
  if (!in) return fail("cannot be read");
  while (std::getline(in, line)) {
    ++n;
    std::string_view words = line;
    const std::string_view key = next_word(words);
    if (key.empty() || key[0] == '#') continue;
    // Until a version is set, the first line that is neither blank nor a comment must be the
    // VKMESH line.
    if (version == 0) {
      long declared_version = 0;
      // The range is checked before narrowing to int; otherwise 4294967298 could wrap round to 2
      // and pass as a version.
      if (key != "VKMESH" || !whole_number(words, declared_version) || !next_word(words).empty() ||
          declared_version < INT_MIN || declared_version > INT_MAX)
        return fail("not a mesh file (expected \"VKMESH 2\")");
      version = static_cast<int>(declared_version);
      if (version != 1 && version != 2)
        return fail("mesh format version " + std::to_string(version) +
                    " is not supported (this host reads versions 1 and 2)");
    } else if (key == "GROUPS") {
      std::array<double, 1> count;
      // The count is read as a double, so 3 and 3.0 both pass and 2.5 does not. The upper bound
      // also limits what reserve() below may ask for.
      if (!numbers(words, count) || count[0] < 0 || count[0] > kMaxGroups ||
          count[0] != std::floor(count[0]))
        return fail("expected \"GROUPS count\"");
      declared = static_cast<long>(count[0]);
      groups.reserve(static_cast<std::size_t>(declared));
    } else if (key == "GROUP") {
      long index = -1;
      // The index must equal the number of groups so far, which refuses gaps and repeats alike.
      if (!whole_number(words, index) || index != static_cast<long>(groups.size()))
        return fail("groups must be numbered 0, 1, 2, ... in order");
      // GROUPS is optional, so the limit has to hold for the groups themselves too.
      if (static_cast<long>(groups.size()) >= kMaxGroups) return fail("too many groups");
      MeshGroup g;
      g.label = skip_blanks(words);
      groups.push_back(std::move(g));
    } else if (groups.empty() && (key == "V" || key == "F" || key == "COLOUR")) {
      return fail("\"" + std::string(key) + "\" outside a group");
    } else if (key == "V" && version == 1) {
      std::array<double, 3> p;
      if (!numbers(words, p)) return fail("expected \"V x y z\"");
      groups.back().vertices.push_back({p[0], p[1], p[2]});
    } else if (key == "V") {
      std::array<double, 6> p;
      if (!numbers(words, p)) return fail("expected \"V x y z nx ny nz\"");
      // Normals of any usable length are accepted and scaled to 1: (0, 3, 4) has length 5 and is
      // stored as (0, 0.6, 0.8). A length near 0 is refused before the division.
      const double len = std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]);
      if (len < 1e-9) return fail("the vertex's normal is zero");
      // Vertex and normal are added together, which keeps the two lists the same length and index
      // in version 2.
      groups.back().vertices.push_back({p[0], p[1], p[2]});
      groups.back().normals.push_back({p[3] / len, p[4] / len, p[5] / len});
    } else if (key == "F" && version >= 2) {
      std::array<double, 3> f;
      const std::size_t count = groups.back().vertices.size();
      if (!numbers(words, f)) return fail("expected \"F a b c\"");
      std::array<std::uint32_t, 3> face;
      for (int k = 0; k < 3; ++k) {
        // Checked as doubles before the cast, since converting a negative or too large value to an
        // unsigned integer is undefined. With 3 vertices so far, corners 0, 1 and 2 pass; a face
        // may not come before its vertices.
        if (f[k] < 0 || f[k] != std::floor(f[k]) || f[k] >= static_cast<double>(count))
          return fail("face corner " + std::to_string(f[k]) + " is not one of the group's " +
                      std::to_string(count) + " vertices so far");
        face[k] = static_cast<std::uint32_t>(f[k]);
      }
      if (face[0] == face[1] || face[1] == face[2] || face[0] == face[2])
        return fail("a face needs three different vertices");
      groups.back().faces.push_back(face);
    } else if (key == "COLOUR" && version >= 2) {
      std::array<double, 3> c;
      if (!numbers(words, c) || c[0] < 0 || c[0] > 1 || c[1] < 0 || c[1] > 1 || c[2] < 0 ||
          c[2] > 1)
        return fail("expected \"COLOUR r g b\", each from 0 to 1");
      // A later COLOUR line in the same group replaces this one; without any, the default grey
      // stays.
      groups.back().colour = {static_cast<float>(c[0]), static_cast<float>(c[1]),
                              static_cast<float>(c[2])};
    } else {
      return fail("unknown line \"" + std::string(key) + "\" in a version " +
                  std::to_string(version) + " mesh file");
    }
  }
  // Version 0 in a file is refused above, so 0 here means that no version line was found.
  if (version == 0) return fail("empty mesh file");
  // -1 stands for no GROUPS line; GROUPS 0 is still checked.
  if (declared >= 0 && declared != static_cast<long>(groups.size()))
    return fail("GROUPS says " + std::to_string(declared) + " but the file has " +
                std::to_string(groups.size()));
  return true;
}

}  // namespace vk::host
