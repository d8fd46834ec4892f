// `vesselhost picture SCENARIO --vessel NAME ... --output FILE.png`.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "host/run/command_line.h"
#include "host/run/scene_at.h"
#include "host/view/picture.h"
#include "host/view/png.h"

namespace vk::host {

namespace {

// The defaults here are what the help texts of --view and --size promise, so the two change
// together. CLI11 checks only values given on the command line, so a default must be valid by
// itself.
struct PictureOptions {
  SceneAt scene;
  std::string vessel, view = "iso", size = "800x600", output;
};

int picture(const CommandLine &cl, const PictureOptions &o) {
  int w = 0, h = 0;
  // The result is not tested, because the --size check has already accepted the same text with the
  // same parser.
  parse_size(o.size, w, h);
  Appearance look;
  const std::unique_ptr<World> world = world_at(cl, o.scene, o.vessel, &look);
  // Dereferenced without a test: the --view check admits five words, and parse_view must know each
  // of them. A view added to one list has to be added to the other.
  const View view = *parse_view(o.view);
  const Vessel &v = world->vessel(o.vessel);
  // Refused before anything is written, so a vessel with nothing to draw gives an error instead of
  // an empty picture. The same look is used for this test and for the drawing.
  if (shown_groups(v, look).empty())
    throw std::runtime_error("--vessel: " + v.name + " (" + v.class_name +
                             ") has no mesh with surfaces to draw");
  write_png(o.output, draw_picture(v, look, view, w, h));
  std::printf("picture of %s (%s view, %dx%d) written to %s\n", o.vessel.c_str(), view_name(view),
              w, h, o.output.c_str());
  // Failures leave this function as exceptions, so a return means that the picture was written.
  return 0;
}

}  // namespace

static void add_picture_command(CLI::App &app, CommandLine &cl) {
  // Shared with the callback below, which runs after this function has returned.
  auto o = std::make_shared<PictureOptions>();
  CLI::App *cmd = app.add_subcommand("picture", "Draw a vessel to a PNG picture");
  cmd->footer(
      "The vessel is drawn with its meshes at their animations' current states: each mesh\n"
      "group in its colour, lit by a key light and ambient light, framed to fill the picture.\n"
      "Views: front (from ahead, +z), side (from the right, +x), top (from above, +y), iso\n"
      "(from ahead, right and above), all (the four in a two-by-two grid). Each view is\n"
      "labelled with the vessel's name and has a scale bar. The same input always gives the\n"
      "same bytes. Exit status: 0 written, 1 a failed run, 2 a usage error.");
  add_scene_options(*cmd, o->scene);
  cmd->add_option("--vessel", o->vessel, "The vessel to draw")->type_name("NAME")->required();
  add_set_option(*cmd, o->scene);
  cmd->add_option("--view", o->view, "front, side, top, iso or all (default iso)")
      ->type_name("VIEW")
      ->check(CLI::IsMember({"front", "side", "top", "iso", "all"}));
  cmd->add_option("--size", o->size,
                  "Picture size in pixels (default 800x600,\nat most 4096 a side)")
      ->type_name("WxH")
      ->check(CLI::Validator(
          [](std::string &v) -> std::string {
            int w = 0, h = 0;
            // The size has to parse before its sides are compared: "800x600" passes, "8x600" fails
            // on the lower bound. The upper bound is a constant, while the message and the help
            // text spell out 4096, so a change to the constant needs both texts changed.
            if (parse_size(v, w, h) && w <= kMaxPictureSide && h <= kMaxPictureSide && w >= 16 &&
                h >= 16)
              return "";
            return "must be WIDTHxHEIGHT in pixels, each from 16 to 4096, got \"" + v + "\"";
          },
          "", "size"));
  cmd->add_option("--output", o->output, "The PNG file to write")
      ->type_name("FILE.png")
      ->required()
      ->check(extension(".png"));
  // The command line is captured by reference and must outlive the callback, while the options are
  // kept alive by the copied pointer.
  on_parsed(*cmd, cl, [&cl, o] { return picture(cl, *o); });
}

const CommandRegistration kPictureCommand{60, add_picture_command};

}  // namespace vk::host
