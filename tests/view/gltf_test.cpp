// glTF scenes as a viewer reads them: what nodes and animations they hold, read back with
// tinygltf, and the Khronos validator's verdict on them.
#include <tiny_gltf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "tests/missions/command.h"

namespace vk::test {
namespace {

// Each test has vesselhost write scenes under names that path() resolves, loads them back by the
// same names and ends with expect_valid(). That call comes last because a missing validator marks
// the test skipped, and by then the checks on the model have run.
class GltfScene : public Command {
 protected:
  // Reads binary .glb files only. A function that returns a value cannot use a fatal ASSERT, so
  // after a failed load the test goes on with the model as it stands.
  tinygltf::Model load(const std::string &name) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &err, &warn, path(name))) << err;
    return model;
  }
  // The pointer looks into m.nodes, so the model must outlive it. The first of several equal names
  // wins; a missing name records a failure and gives null, to be checked before use.
  static const tinygltf::Node *node(const tinygltf::Model &m, const std::string &name) {
    for (const tinygltf::Node &n : m.nodes)
      if (n.name == name) return &n;
    ADD_FAILURE() << "no node " << name;
    return nullptr;
  }
  // The floats of an accessor.
  static std::vector<float> values(const tinygltf::Model &m, int accessor) {
    const tinygltf::Accessor &a = m.accessors.at(std::size_t(accessor));
    const tinygltf::BufferView &v = m.bufferViews.at(std::size_t(a.bufferView));
    const std::size_t width = a.type == TINYGLTF_TYPE_SCALAR ? 1
                              : a.type == TINYGLTF_TYPE_VEC3 ? 3
                                                             : 4;
    // The accessor's offset counts from its view and the view's from the buffer, so both are
    // added. This holds for tightly packed floats in buffer 0: neither the component type nor a
    // byte stride is looked at.
    const float *p =
        reinterpret_cast<const float *>(m.buffers[0].data.data() + v.byteOffset + a.byteOffset);
    return std::vector<float>(p, p + a.count * width);
  }
  // The Khronos validator's report on the files; passes only with no error and no warning.
  void expect_valid(const std::vector<std::string> &names) {
#ifdef VK_GLTF_VALIDATOR
    std::string cmd = std::string(VK_NODE) + " " + VK_GLTF_VALIDATOR;
    for (const std::string &n : names) cmd += " " + path(n);
    cmd += " > " + path("validator.txt") + " 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(status, 0) << read("validator.txt");
    // An exit status of 0 alone does not pass: each file needs its own line with zero counts, so
    // one that was skipped or drew only warnings still fails.
    for (const std::string &n : names)
      EXPECT_NE(read("validator.txt").find(path(n) + ": 0 errors, 0 warnings"), std::string::npos)
          << read("validator.txt");
#else
    GTEST_SKIP() << "the glTF validator is not installed (scripts/install-deps.sh)";
#endif
  }
};

// Probe B deploys and releases probe A at 25 s, which deploys in turn.
TEST_F(GltfScene, ARunHoldsEveryVesselItsGroupsAndTheBodiesAndAnimatesThem) {
  const Result r = vesselhost("run Demo/probes.scn --script Demo/probes.script --until 40 --gltf " +
                              path("run.glb"));
  ASSERT_EQ(r.status, 0) << r.output;
  const tinygltf::Model m = load("run.glb");

  ASSERT_EQ(m.scenes.size(), 1u);
  std::size_t vessels = 0, bodies = 0, groups = 0;
  for (int root : m.scenes[0].nodes) {
    const tinygltf::Node &n = m.nodes.at(std::size_t(root));
    // tinygltf gives a node without a mesh the index -1. A body carries its sphere itself, while a
    // vessel's node has no mesh and holds its groups as children.
    if (n.mesh >= 0) {
      ++bodies;  // a sphere
      EXPECT_EQ(n.scale[0], n.scale[1]);
    } else {
      ++vessels;
      groups += n.children.size();
    }
  }
  EXPECT_EQ(vessels, 2u);
  EXPECT_GE(bodies, 2u) << "the Sun and the Earth at least";
  // Roots and their children account for every node, so nothing hangs below a group and nothing is
  // left out of the scene.
  EXPECT_EQ(m.nodes.size(), vessels + groups + bodies);
  // One animation per vessel and one for the bodies.
  ASSERT_EQ(m.animations.size(), 3u);
  EXPECT_EQ(m.animations[0].name, "Tavrin-B");
  EXPECT_EQ(m.animations[1].name, "Tavrin-A");
  EXPECT_EQ(m.animations[2].name, "bodies");

  // Probe A is hidden until its release, then shown; probe B's stacked copy of it the other
  // way round.
  auto scale_over_time = [&](const std::string &anim, const tinygltf::Node *target) {
    // The channel is matched by the address of its target, so the node must come from this same m.
    // An unknown name, a null target or a node without a scale channel gives two empty lists.
    for (const tinygltf::Animation &a : m.animations)
      if (a.name == anim)
        for (const tinygltf::AnimationChannel &c : a.channels)
          if (&m.nodes[std::size_t(c.target_node)] == target && c.target_path == "scale") {
            const tinygltf::AnimationSampler &s = a.samplers[std::size_t(c.sampler)];
            const std::vector<float> t = values(m, s.input), v = values(m, s.output);
            return std::pair{t, v};
          }
    return std::pair{std::vector<float>{}, std::vector<float>{}};
  };
  const auto [t, scale] = scale_over_time("Tavrin-A", node(m, "Tavrin-A"));
  // Without this an absent channel would pass, as the loop below would have nothing to check.
  ASSERT_FALSE(t.empty());
  // Scale 0 hides the node. Only x is compared: key 2 is read at index 6, and a key at exactly 25
  // s must already be 1.
  for (std::size_t k = 0; k < t.size(); ++k)
    EXPECT_EQ(scale[3 * k], t[k] < 25 ? 0.0f : 1.0f) << "at " << t[k] << " s";
  expect_valid({"run.glb"});
}

TEST_F(GltfScene, AnExportHoldsEveryVesselWithEachGroupAtItsTransform) {
  // At 15 s probe B's wings stand unfolded: the inner panels turned 90 degrees about x.
  const Result r = vesselhost(
      "export Demo/probes.scn --script Demo/probes.script --at 15 --output " + path("probes.glb"));
  ASSERT_EQ(r.status, 0) << r.output;
  const tinygltf::Model m = load("probes.glb");
  EXPECT_TRUE(m.animations.empty());
  // Probe A still rides on probe B at 15 s, so B is the only root; an export adds no spheres for
  // the bodies.
  ASSERT_EQ(m.scenes[0].nodes.size(), 1u);
  const tinygltf::Node *wing = node(m, "wing_1_inner_panel");
  ASSERT_NE(wing, nullptr);
  // glTF stores a quaternion as x, y, z, w with the half angle: 90 degrees about x gives sin 45 =
  // 0.7071 in x and cos 45 = 0.7071 in w.
  const double h = std::sqrt(0.5);
  const std::vector<double> quarter_turn_about_x{h, 0, 0, h};
  ASSERT_EQ(wing->rotation.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(wing->rotation[k], quarter_turn_about_x[k], 1e-6);
  const tinygltf::Node *bus = node(m, "bus");
  ASSERT_NE(bus, nullptr);
  // x, y and z are the axis times the sine of the half angle, so zero in all three means no
  // rotation, whatever the sign of w.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(bus->rotation[k], 0, 1e-9) << "the bus does not turn";

  const Result rocket =
      vesselhost("picture Demo/launch_site.scn --vessel Rocket-B --output " + path("rocket.png"));
  EXPECT_EQ(rocket.status, 1);
  EXPECT_NE(rocket.err.find("has no mesh"), std::string::npos) << rocket.err;
  ASSERT_EQ(vesselhost("export Demo/launch_site.scn --output " + path("pads.glb")).status, 0);
  EXPECT_EQ(load("pads.glb").scenes[0].nodes.size(), 4u) << "two pads and two rockets";
  expect_valid({"probes.glb", "pads.glb"});
}

TEST_F(GltfScene, AMeshLabelThatIsNotUtf8IsWrittenReplacedInEveryScene) {
  // A class whose mesh's group is labelled in Latin-1, in an installation of its own.
  const std::string root = path("root");
  std::filesystem::create_directories(root + "/Config/Vessels/Mine");
  std::filesystem::create_directories(root + "/Meshes/Mine");
  write("root/Config/Vessels/Mine/labelled.cfg",
        "ClassName = Mine/labelled\nMass = 100\nSize = 2\nMeshName = Mine/labelled\n");
  // In Latin-1 the byte e9 is a whole letter, but in UTF-8 it opens a three-byte sequence, which
  // the space after it breaks. The JSON in a .glb must be UTF-8, so the byte cannot be copied as
  // it is.
  write("root/Meshes/Mine/labelled.msh",
        "VKMESH 2\nGROUPS 1\nGROUP 0 caf\xe9 lid\nV -1 -1 0 0 0 1\nV 1 -1 0 0 0 1\n"
        "V 0 1 0 0 0 1\nF 0 1 2\n");
  write("in.scn",
        "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 51544.5\nEND_ENVIRONMENT\nBEGIN_SHIPS\n"
        "Box:Mine/labelled\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546\nEND\n"
        "END_SHIPS\n");
  // The new root holds only the class and its mesh; whatever else the scene needs comes from
  // VK_ROOT.
  const std::string roots = " --root " + root + " --root " + VK_ROOT;
  const Result run = vesselhost("run " + path("in.scn") + roots + " --until 1 --gltf " +
                                path("run.glb") + " --telemetry " + path("t.csv"));
  ASSERT_EQ(run.status, 0) << run.output;
  const Result exported =
      vesselhost("export " + path("in.scn") + roots + " --output " + path("box.glb"));
  ASSERT_EQ(exported.status, 0) << exported.output;
  for (const char *file : {"run.glb", "box.glb"}) {
    SCOPED_TRACE(file);
    const tinygltf::Model m = load(file);
    EXPECT_NE(node(m, "caf\xef\xbf\xbd lid"), nullptr);
  }
  expect_valid({"run.glb", "box.glb"});
}

// The demo writes, for each mission, pictures of its vessels with meshes before and after
// their deployments, a plot, and a glTF scene holding every vessel of the mission with one
// animation each (and one for the bodies); every scene passes the validator.
TEST_F(GltfScene, TheDemoWritesEachMissionsPicturesPlotAndAValidScene) {
  const Result r = vesselhost("demo --output " + path("demo"));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.out.find("pictures, plots and glTF scenes are in " + path("demo")),
            std::string::npos);
  // The vessels are in the order of both the scene's roots and its animations; pictured lists
  // those whose pictures are checked, and a null plotted means no plot is checked.
  const struct {
    const char *mission;
    std::vector<std::string> vessels, pictured;
    const char *plotted;
  } missions[] = {
      {"probes", {"Tavrin-B", "Tavrin-A"}, {"Tavrin-B", "Tavrin-A"}, "Tavrin-A"},
      {"sample_return", {"VELKOR", "VELKOR-SRC"}, {"VELKOR", "VELKOR-SRC"}, "VELKOR-SRC"},
      {"impactor", {"HK-Bus", "HK-Impactor"}, {"HK-Bus"}, "HK-Impactor"},
      {"launch_site",
       {"LPX4-B", "Rocket-B", "LPX4-A", "Rocket-A"},
       {"LPX4-B", "LPX4-A"},
       "Rocket-B"},
      {"comets", {"Jets-A", "Jets-B"}, {}, nullptr},
  };
  std::vector<std::string> scenes;
  for (const auto &m : missions) {
    SCOPED_TRACE(m.mission);
    const std::string scene = std::string("demo/") + m.mission + ".glb";
    scenes.push_back(scene);
    const tinygltf::Model model = load(scene);
    std::vector<std::string> vessels;
    for (int root : model.scenes.at(0).nodes)
      if (model.nodes.at(std::size_t(root)).mesh < 0)
        vessels.push_back(model.nodes[std::size_t(root)].name);
    EXPECT_EQ(vessels, m.vessels);
    // Fatal because the loop below indexes by vessel: launch_site's 4 vessels need 5 animations,
    // the last for the bodies.
    ASSERT_EQ(model.animations.size(), m.vessels.size() + 1);
    for (std::size_t k = 0; k < m.vessels.size(); ++k)
      EXPECT_EQ(model.animations[k].name, m.vessels[k]);
    for (const std::string &v : m.pictured)
      for (const char *when : {"-before.png", "-after.png"}) {
        const std::string picture = std::string("demo/") + m.mission + "-" + v + when;
        EXPECT_EQ(read(picture).substr(1, 3), "PNG") << picture;
      }
    if (m.plotted) {
      EXPECT_EQ(read(std::string("demo/") + m.mission + "-" + m.plotted + "-plot.png").substr(1, 3),
                "PNG");
    }
  }
  expect_valid(scenes);
}

}  // namespace
}  // namespace vk::test
