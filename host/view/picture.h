// Pictures of a vessel: its meshes at their current animation transforms, drawn by the
// project's own rasterizer (raster.h) from the front, the side, the top or at an angle, or
// all four in a two-by-two grid, each labelled with the view and a scale bar.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/view/raster.h"
#include "host/view/shown_mesh.h"

namespace vk::host {

inline constexpr int kMaxPictureSide = 4096;  // pixels

enum class View { Front, Side, Top, Iso, All };

std::optional<View> parse_view(std::string_view name);  // "front", "side", "top", "iso", "all"
const char *view_name(View view);

// The camera of a single view that frames the groups in a width x height picture, with a
// margin around them.
Camera frame_view(const std::vector<ShownGroup> &groups, View view, int width, int height);

struct ViewPicture {
  Image image;
  // The pixels each group covers (index as in the groups drawn): min x, min y, max x, max y;
  // min > max for a group hidden or outside.
  std::vector<std::array<int, 4>> boxes;
};

// The groups drawn through the camera, without labels.
ViewPicture draw_view(const std::vector<ShownGroup> &groups, const Camera &camera, int width,
                      int height);

// The finished picture of a vessel as it looks now, or as given: one view, or all four,
// labelled.
Image draw_picture(const Vessel &v, View view, int width, int height);
Image draw_picture(const Vessel &v, const Appearance &look, View view, int width, int height);

}  // namespace vk::host
