/*
 * Compares vectors by distance, finds where a mesh vertex is shown, extracts the values of a saved
 * line and checks input errors. Both vector checks rest on near, whose result carries the failure
 * text. The shown overloads put a stored vertex through its group's current transform, picked by
 * index or by position. saved_values has the world save the vessel anew at each call, so it
 * follows changes made between calls.
 */
#include "tests/support/checks.h"

#include "host/physics/geometry.h"

namespace vk::test {

::testing::AssertionResult near(VECTOR3 actual, VECTOR3 expected, double tolerance) {
  const double off = host::length(host::operator-(actual, expected));
  // A NaN coordinate makes the distance NaN and this comparison false, so the check fails.
  if (off <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want (" << expected.x
         << ", " << expected.y << ", " << expected.z << "): " << off << " apart, more than "
         << tolerance;
}

void expect_near(VECTOR3 actual, VECTOR3 expected, double tolerance, const std::string &what) {
  EXPECT_TRUE(near(actual, expected, tolerance)) << what;
}

VECTOR3 shown(const host::Vessel &v, UINT mesh, UINT group, std::size_t vertex) {
  return v.group_transform(mesh, group)
      .apply(v.meshes.at(mesh).groups.at(group).vertices.at(vertex));
}

VECTOR3 shown(const host::Vessel &v, UINT mesh, UINT group, VECTOR3 at) {
  const host::MeshGroup &g = v.meshes.at(mesh).groups.at(group);
  // The search uses the untransformed positions, so the same point finds the vertex whatever the
  // animation state.
  for (const VECTOR3 &p : g.vertices)
    if (host::length(host::operator-(p, at)) < 1e-6) return v.group_transform(mesh, group).apply(p);
  ADD_FAILURE() << "mesh " << mesh << " group " << group << " (" << g.label
                << ") has no vertex at (" << at.x << ", " << at.y << ", " << at.z << ")";
  return at;
}

std::string saved_values(host::World &world, const host::Vessel &v, std::string_view key) {
  for (const std::string &line : world.save_vessel_lines(v)) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const std::size_t after = start + key.size();
    // The key must end here: for SLP, a line "SLPX 1" is passed over, while "SLP" alone matches
    // and gives an empty string.
    if (after < line.size() && line[after] != ' ' && line[after] != '\t') continue;
    const std::size_t values = line.find_first_not_of(" \t", after);
    return values == std::string::npos ? "" : line.substr(values);
  }
  return "<no " + std::string(key) + " line>";
}

void expect_input_error(const std::function<void()> &read, const std::string &file, int line,
                        const std::string &words) {
  try {
    read();
    // Reached only when read returns normally; an exception of another type leaves this function
    // uncaught.
    ADD_FAILURE() << "no error, expected one in " << file << " line " << line << ": " << words;
  } catch (const host::InputError &e) {
    EXPECT_EQ(e.file, file);
    EXPECT_EQ(e.line, line);
    EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
  }
}

}  // namespace vk::test
