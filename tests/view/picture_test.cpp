// Pictures: the rasterizer on a known scene, a movement as the picture shows it, and the
// picture command.
#include <cmath>
#include <fstream>
#include <sstream>

#include "host/view/picture.h"
#include "host/view/png.h"
#include "tests/missions/command.h"
#include "tests/support/test_world.h"

namespace vk::test {
namespace {

using host::Camera;
using host::Rgb;

// One red triangle facing a camera that looks along +z, 2 m across a 100 x 100 picture.
struct KnownScene {
  host::Mesh file;
  host::MeshGroup triangle;
  Camera camera;

  KnownScene() {
    triangle.label = "triangle";
    triangle.colour = {1, 0, 0};
    triangle.vertices = {{-0.5, -0.5, 1}, {0.5, -0.5, 1}, {0, 0.5, 1}};
    triangle.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    triangle.faces = {{0, 1, 2}};
    camera.forward = {0, 0, 1};
    camera.metres_per_pixel = 0.02;
  }
  std::vector<host::ShownGroup> groups() const { return {{0, 0, &file, &triangle, {}}}; }
};

TEST(Rasterizer, AKnownTriangleShowsItsColourAtItsCentreAndTheBackgroundAtTheCorners) {
  const KnownScene scene;
  const host::ViewPicture p = host::draw_view(scene.groups(), scene.camera, 100, 100);
  // The triangle's centroid (0, -1/6) is 8 pixels below the middle.
  const Rgb centre = p.image.at(50, 58);
  EXPECT_GT(centre[0], 100);
  EXPECT_EQ(centre[1], 0);
  EXPECT_EQ(centre[2], 0);
  const Rgb background = p.image.at(0, 0);
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}})
    EXPECT_EQ(p.image.at(x, y), background) << x << ", " << y;
  EXPECT_NE(background, centre);
  // Its box: 1 m wide (50 px) from 25 to 75, 1 m high from 25 to 75.
  ASSERT_EQ(p.boxes.size(), 1u);
  EXPECT_NEAR(p.boxes[0][0], 25, 1);
  EXPECT_NEAR(p.boxes[0][1], 25, 1);
  EXPECT_NEAR(p.boxes[0][2], 74, 1);
  EXPECT_NEAR(p.boxes[0][3], 74, 1);
}

TEST(Rasterizer, TheSamePictureTwiceIsTheSameBytes) {
  const KnownScene scene;
  const std::string a =
      host::png_bytes(host::draw_view(scene.groups(), scene.camera, 64, 48).image);
  const std::string b =
      host::png_bytes(host::draw_view(scene.groups(), scene.camera, 64, 48).image);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.substr(1, 3), "PNG");
}

TEST(Rasterizer, TheNearerTriangleHidesTheFartherOne) {
  KnownScene scene;
  host::MeshGroup behind = scene.triangle;
  behind.colour = {0, 0, 1};
  for (VECTOR3 &v : behind.vertices) v.z = 2;
  // Drawn after the red one, the farther blue one must not cover it.
  std::vector<host::ShownGroup> groups = scene.groups();
  groups.push_back({0, 1, &scene.file, &behind, {}});
  const Rgb centre = host::draw_view(groups, scene.camera, 100, 100).image.at(50, 58);
  EXPECT_GT(centre[0], 100);
  EXPECT_EQ(centre[2], 0);
}

// The flyby bus's panel wing turns 36 degrees about its hinge line (along z) from state 1
// to state 0. Seen from the front with one camera for both states, the wing's box loses
// 1.2 sin 36 m of height below the hinge and reaches 1.2 (1 - cos 36) m farther out.
class PanelInThePicture : public WorldTest {};

TEST_F(PanelInThePicture, TheWingsBoxMovesAsTheHingeRotationSays) {
  const host::Vessel &bus = world().add_vessel("HK-Bus", "Vessels/Hoskar/HK_Bus");
  const UINT wing = 10;  // out along +x when level: on the left of a front view
  const int w = 400, h = 300;
  const Camera camera = host::frame_view(host::shown_groups(bus), host::View::Front, w, h);
  auto box = [&](const host::Appearance &look) {
    const std::vector<host::ShownGroup> groups = host::shown_groups(bus, look);
    const host::ViewPicture p = host::draw_view(groups, camera, w, h);
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (groups[i].mesh == 0 && groups[i].group == wing) return p.boxes[i];
    ADD_FAILURE() << "no wing in the picture";
    return std::array<int, 4>{};
  };
  host::Appearance look = host::appearance(bus);
  const std::array<int, 4> drooped = box(look);
  look.states[2] = 0;  // shown level, as a picture of another moment shows it
  const std::array<int, 4> level = box(look);
  EXPECT_EQ(box({}), drooped) << "the vessel itself stays as it is";
  const double px = 1 / camera.metres_per_pixel, a = 36 * kRadPerDeg;
  EXPECT_NEAR(drooped[3] - level[3], 1.2 * std::sin(a) * px, 2.5) << "lowest pixel rises";
  EXPECT_NEAR(drooped[0] - level[0], 1.2 * (1 - std::cos(a)) * px, 2.5) << "tip reaches out";
  EXPECT_NEAR(drooped[2], level[2], 1) << "the hinge stays";
}

class PictureCommand : public Command {};

TEST_F(PictureCommand, DrawsAVesselTheSameEveryTimeAndRefusesBadOptions) {
  const std::string args =
      "picture Demo/probes.scn --vessel Tavrin-B --view all --size 320x240 "
      "--set 0=1 --output ";
  ASSERT_EQ(vesselhost(args + path("a.png")).status, 0);
  ASSERT_EQ(vesselhost(args + path("b.png")).status, 0);
  const std::string a = read("a.png");
  EXPECT_EQ(a.substr(1, 3), "PNG");
  EXPECT_EQ(a, read("b.png"));

  const struct {
    std::string args;
    int status;
    const char *says;
  } bad[] = {
      {"--vessel Nobody --output " + path("c.png"), 1, "no vessel \"Nobody\""},
      {"--vessel Tavrin-B --set 9=1 --output " + path("c.png"), 1, "has 3 animations"},
      {"--vessel Tavrin-B --output " + path("no/such/folder/c.png"), 1,
       "in a folder that does not exist"},
      {"--vessel Tavrin-B --set x --output " + path("c.png"), 1, "ANIMATION=STATE"},
      {"--vessel Tavrin-B --view back --output " + path("c.png"), 2, "--view"},
      {"--vessel Tavrin-B --size 10x10000 --output " + path("c.png"), 2, "--size"},
      {"--vessel Tavrin-B --output " + path("c.jpg"), 2, "--output"},
  };
  for (const auto &c : bad) {
    SCOPED_TRACE(c.args);
    const Result r = vesselhost("picture Demo/probes.scn " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  const Result rocket =
      vesselhost("picture Demo/launch_site.scn --vessel Rocket-B --output " + path("c.png"));
  EXPECT_EQ(rocket.status, 1);
  EXPECT_NE(rocket.err.find("has no mesh"), std::string::npos) << rocket.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"a.png", "b.png"})) << "nothing half-written";
}

}  // namespace
}  // namespace vk::test
