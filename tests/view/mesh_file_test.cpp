// The mesh files: what the reader accepts and refuses, and what the vessels' meshes hold.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/mesh_file.h"
#include "tests/support/test_world.h"

namespace vk::test {
namespace {

namespace fs = std::filesystem;

class MeshFile : public ::testing::Test {
 protected:
  // The overload with an error code does not throw, as a destructor must not, even when there is
  // no file to remove.
  ~MeshFile() override {
    std::error_code ec;
    fs::remove(file, ec);
  }
  fs::path write(const std::string &text) {
    // The temporary stream is flushed and closed at the end of this statement, so the text is
    // written out before the caller parses it; an earlier text is overwritten.
    std::ofstream(file) << text;
    return file;
  }
  // Its own name: other runs of the suite may be writing theirs at the same time.
  const fs::path file =
      fs::path(::testing::TempDir()) / ("mesh_file_test_" + std::to_string(getpid()) + ".msh");
};

// Holds what the checks below rely on: a comment line, blanks and a tab before the label, a normal
// of length 2, and a group that stays empty.
constexpr const char *kTriangle =
    "VKMESH 2\n"
    "# one group\n"
    "GROUPS 2\n"
    "GROUP 0 \t plate with a label\n"
    "COLOUR 0.25 0.5 1\n"
    "V 0 0 0 0 0 2\n"
    "V 1 0 0 0 0 1\n"
    "V 0 1 0 0 0 1\n"
    "F 0 1 2\n"
    "GROUP 1 spare\n";

TEST_F(MeshFile, VersionTwoGivesFacesNormalsAndColours) {
  std::vector<host::MeshGroup> groups;
  std::string error;
  ASSERT_TRUE(host::read_mesh_file(write(kTriangle), groups, error)) << error;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].label, "plate with a label");
  EXPECT_EQ(groups[0].colour, (std::array<float, 3>{0.25f, 0.5f, 1.0f}));
  ASSERT_EQ(groups[0].vertices.size(), 3u);
  EXPECT_EQ(groups[0].normals[0].z, 1.0) << "normals are made unit";
  EXPECT_EQ(groups[0].faces, (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}}));
  EXPECT_TRUE(groups[1].vertices.empty());
}

TEST_F(MeshFile, VersionOneStillReadsAsVerticesOnly) {
  std::vector<host::MeshGroup> groups;
  std::string error;
  ASSERT_TRUE(host::read_mesh_file(write("VKMESH 1\nGROUP 0 a\nV 1 2 3\n"), groups, error));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].vertices.size(), 1u);
  EXPECT_TRUE(groups[0].faces.empty());
}

TEST_F(MeshFile, RefusesWhatItCannotReadWithFileAndLine) {
  const std::string v2 = "VKMESH 2\nGROUP 0 a\n";
  const struct {
    std::string text;
    int line;
    const char *says;
  } cases[] = {
      {"", 0, "empty mesh file"},
      {"# nothing\nMESH 2\n", 2, "not a mesh file"},
      {"VKMESH 3\n", 1, "version 3 is not supported"},
      {"VKMESH two\n", 1, "not a mesh file"},
      {"VKMESH 2x\n", 1, "not a mesh file"},
      {"VKMESH 4294967298\n", 1, "not a mesh file"},
      {"VKMESH 2\nV 0 0 0 0 0 1\n", 2, "\"V\" outside a group"},
      {"VKMESH 2\nGROUP 1 a\n", 2, "numbered 0, 1, 2"},
      {v2 + "V 0 0 0\n", 3, "expected \"V x y z nx ny nz\""},
      {v2 + "V 0 0 0 0 0 1 7\n", 3, "expected \"V x y z nx ny nz\""},
      {v2 + "V 0 0 nan 0 0 1\n", 3, "expected \"V x y z nx ny nz\""},
      {v2 + "V 0 0 1e5x 0 0 1\n", 3, "expected \"V x y z nx ny nz\""},
      {v2 + "V 0 0 1e999 0 0 1\n", 3, "expected \"V x y z nx ny nz\""},
      {v2 + "V 0 0 0 0 0 0\n", 3, "normal is zero"},
      {v2 + "V 0 0 0 0 0 1\nV 1 0 0 0 0 1\nF 0 1 2\n", 5, "not one of the group's 2 vertices"},
      {v2 + "V 0 0 0 0 0 1\nV 1 0 0 0 0 1\nF 0 1 1\n", 5, "three different vertices"},
      {v2 + "F 0 -1 2\n", 3, "face corner"},
      {v2 + "COLOUR 1 2 0\n", 3, "each from 0 to 1"},
      {"VKMESH 1\nGROUP 0 a\nF 0 1 2\n", 3, "unknown line \"F\" in a version 1"},
      {v2 + "SURFACE\n", 3, "unknown line \"SURFACE\""},
      {"VKMESH 2\nGROUPS 2\nGROUP 0 a\n", 3, "GROUPS says 2 but the file has 1"},
      {"VKMESH 2\nGROUPS 1.5\n", 2, "expected \"GROUPS count\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const fs::path file = write(c.text);
    // Starting with one group shows that a refusal empties the list; an empty one would pass even
    // if the reader never touched it.
    std::vector<host::MeshGroup> groups{host::MeshGroup{}};
    std::string error;
    EXPECT_FALSE(host::read_mesh_file(file, groups, error));
    EXPECT_TRUE(groups.empty());
    // rfind() from position 0 tests for a prefix, so the message must open with the file, the line
    // and a colon, as in "x.msh:3: ".
    EXPECT_EQ(error.rfind(file.string() + ":" + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Every group an animation moves is a solid part of the vessel: faces, and a normal per
// vertex.
class VesselMeshes : public WorldTest {};

TEST_F(VesselMeshes, EveryGroupAnAnimationMovesHasSurfaces) {
  const char *classes[] = {"Vessels/Tavrin/tavrin_b", "Vessels/Tavrin/tavrin_a",
                           "Vessels/Velkor/VELKOR",   "Vessels/Velkor/Velkor-SRC",
                           "Vessels/Hoskar/HK_Bus",   "Vessels/Hoskar/HK_Impactor",
                           "Vessels/R_LPX4/lpx4b",    "Vessels/R_LPX4/lpx4a"};
  for (const char *cls : classes) {
    SCOPED_TRACE(cls);
    const host::Vessel &v = world().add_vessel("V", cls);
    ASSERT_FALSE(v.meshes.empty());
    for (const host::Mesh &m : v.meshes) {
      EXPECT_TRUE(m.found) << m.name;
      std::size_t shaped = 0;
      for (const host::MeshGroup &g : m.groups) shaped += g.faces.empty() ? 0 : 1;
      EXPECT_GT(shaped, 0u) << m.name;
    }
    for (const host::AnimationComponent &c : v.components)
      for (UINT g : c.groups) {
        // A component names its mesh and groups by index; at() throws on one that does not exist,
        // which fails the test.
        const host::MeshGroup &group = v.meshes.at(c.mesh).groups.at(g);
        EXPECT_FALSE(group.faces.empty()) << v.meshes[c.mesh].name << " group " << g;
        EXPECT_EQ(group.normals.size(), group.vertices.size());
      }
    // Every class is added under the name V, so each leaves before the next arrives; v must not be
    // used after this.
    world().remove_vessel(v);
  }
}

// A mesh file is parsed once for every world of the process that adds it, and again when it
// changes.
TEST_F(VesselMeshes, AMeshFileIsSharedByLaterWorldsUntilItChanges) {
  const fs::path root =
      fs::path(::testing::TempDir()) / ("mesh_library_test_" + std::to_string(getpid()));
  fs::create_directories(root / "Meshes/Fixture");
  const fs::path file = root / "Meshes/Fixture/box.msh";
  auto write = [&](int groups) {
    std::ofstream out(file);
    out << "VKMESH 1\n";
    for (int g = 0; g < groups; ++g) out << "GROUP " << g << " g\nV 0 0 0\n";
  };
  host::WorldOptions options = test_options();
  // The temporary root holds only the mesh, so the class still comes from the other roots, while
  // this box.msh is found ahead of another of the same name.
  options.roots.insert(options.roots.begin(), root);  // searched first
  // The groups the box's mesh has in a new world; kept, so that no later parse can reuse
  // their memory.
  std::vector<host::MeshGroups> kept;
  // Returns the address of the first group as the mark of one parse. Copies of a MeshGroups share
  // their groups, so two worlds give the same address only when both use the same parse.
  auto box = [&] {
    const host::Vessel &v = fresh_world(options).add_vessel("V", "Fixture/fixture_vessel");
    EXPECT_TRUE(v.meshes.at(0).found);
    kept.push_back(v.meshes[0].groups);
    return &kept.back()[0];
  };
  write(2);  // its animation moves group 1
  const host::MeshGroup *parsed = box();
  EXPECT_EQ(kept.back().size(), 2u);
  EXPECT_EQ(box(), parsed) << "a second world shares what the first parsed";
  write(3);
  // A rewrite this soon may get the same time stamp as the first, so the time is moved on by a
  // second to make the change show.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
  EXPECT_NE(box(), parsed);
  EXPECT_EQ(kept.back().size(), 3u) << "a changed file is read again";
  // The last world goes before the folder its mesh came from is deleted.
  world_.reset();
  fs::remove_all(root);
}

}  // namespace
}  // namespace vk::test
