/*
 * Turns a vessel's mesh groups into a labelled raster picture. The groups are gathered once, their
 * transformed vertices set the camera's centre and scale, and the rasterizer draws them
 * supersampled before the result is reduced to the requested size. Cairo then adds the name and
 * scale bar to the reduced image, so text and bar are measured in final pixels. A four-view
 * picture repeats this per tile, each tile with its own scale.
 */
#include "host/view/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/physics/geometry.h"
#include "host/view/cairo_image.h"

namespace vk::host {

namespace {

constexpr Rgb kBackground{206, 214, 224};
constexpr long kMaxSamples = 16'000'000;  // per view: supersampling stops here
constexpr double kMargin = 0.12;          // of the picture, on each side

struct Direction {
  View view;
  const char *name;
  VECTOR3 forward, up;
};

// The camera looks along `forward`; the vessel frame is x right, y up, z forward.
constexpr Direction kDirections[] = {
    {View::Front, "front", {0, 0, -1}, {0, 1, 0}},        // at the +z end
    {View::Side, "side", {-1, 0, 0}, {0, 1, 0}},          // from the right, nose to the right
    {View::Top, "top", {0, -1, 0}, {0, 0, 1}},            // from above, nose up
    {View::Iso, "iso", {-0.55, -0.45, -0.7}, {0, 1, 0}},  // from the front, right and above
};

// View::All has no row in the table, so it falls through to the last one, Iso; the index 3 depends
// on the table's order.
const Direction &direction(View view) {
  for (const Direction &d : kDirections)
    if (d.view == view) return d;
  return kDirections[3];
}

// The key light comes from above the viewer's left shoulder.
VECTOR3 key_light(const Camera &c) {
  const VECTOR3 r = c.right(), u = unit(cross(c.forward, r));
  // The vector points from the scene to the light: minus `forward` is toward the viewer, so the
  // faces seen are the ones lit.
  return unit(r * -0.45 + u * 0.6 - unit(c.forward) * 0.65);
}

// A scale bar length of 1, 2 or 5 times a power of ten near a fifth of the width.
double bar_length(double metres_across) {
  // The width must be above zero for the logarithm; 12 m across gives a target of 2.4, p = 1 and a
  // bar of 2 m.
  const double target = metres_across / 5;
  const double p = std::pow(10.0, std::floor(std::log10(target)));
  for (double k : {5.0, 2.0, 1.0})
    if (k * p <= target) return k * p;
  // Reached when rounding in the logarithm leaves p just above the target.
  return p;
}

std::string metres(double m) {
  char text[32];
  if (m >= 1000)
    std::snprintf(text, sizeof text, "%g km", m / 1000);
  else if (m >= 1)
    std::snprintf(text, sizeof text, "%g m", m);
  else
    std::snprintf(text, sizeof text, "%g cm", m * 100);
  return text;
}

Image labelled_view(const Vessel &v, const std::vector<ShownGroup> &groups, View view, int width,
                    int height) {
  const Camera camera = frame_view(groups, view, width, height);
  Image image = draw_view(groups, camera, width, height).image;
  cairo_surface_t *s = surface_from(image);
  cairo_t *cr = cairo_create(s);
  const double size = std::clamp(height / 28.0, 9.0, 18.0);
  draw_label(cr, size * 0.8, size * 1.6, v.name + " \xC2\xB7 " + view_name(view), size);
  // Scale bar, bottom left.
  const double across = camera.metres_per_pixel * width;
  // The bar is rounded down, so it takes at most about a fifth of the width and leaves room for
  // its label: 800 pixels at 0.02 m each are 16 m, giving a 2 m bar of 100 pixels.
  const double bar = bar_length(across), px = bar / camera.metres_per_pixel;
  const double x0 = size * 0.8, y0 = height - size * 0.9;
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, x0, y0 - 4);
  cairo_line_to(cr, x0, y0);
  cairo_line_to(cr, x0 + px, y0);
  cairo_line_to(cr, x0 + px, y0 - 4);
  cairo_stroke(cr);
  draw_label(cr, x0 + px + size * 0.5, y0, metres(bar), size * 0.85);
  cairo_destroy(cr);
  image = image_from(s);
  cairo_surface_destroy(s);
  return image;
}

}  // namespace

std::optional<View> parse_view(std::string_view name) {
  for (const Direction &d : kDirections)
    if (name == d.name) return d.view;
  if (name == "all") return View::All;
  return std::nullopt;
}

const char *view_name(View view) {
  return view == View::All ? "all" : direction(view).name;
}

Camera frame_view(const std::vector<ShownGroup> &groups, View view, int width, int height) {
  const Direction &d = direction(view);
  Camera c;
  c.forward = unit(d.forward);
  c.up = d.up;
  const VECTOR3 r = c.right(), u = unit(cross(c.forward, r));
  // Inverted infinities let the first vertex set all four limits, and stay inverted when there is
  // no vertex.
  double lo_r = std::numeric_limits<double>::infinity(), hi_r = -lo_r, lo_u = lo_r, hi_u = -lo_r;
  for (const ShownGroup &g : groups)
    for (const VECTOR3 &p : g.geometry->vertices) {
      const VECTOR3 q = g.transform.apply(p);
      lo_r = std::min(lo_r, dot(q, r));
      hi_r = std::max(hi_r, dot(q, r));
      lo_u = std::min(lo_u, dot(q, u));
      hi_u = std::max(hi_u, dot(q, u));
    }
  if (!(lo_r <= hi_r)) lo_r = hi_r = lo_u = hi_u = 0;  // nothing to frame
  c.centre = r * ((lo_r + hi_r) / 2) + u * ((lo_u + hi_u) / 2);
  // The coarser of the two scales wins so that both extents fit: 7.6 m across 1000 pixels has 760
  // usable, hence 0.01 m per pixel. The 1e-6 floor keeps the scale above zero for a single point
  // or no geometry.
  const double span = std::max({(hi_r - lo_r) / (width * (1 - 2 * kMargin)),
                                (hi_u - lo_u) / (height * (1 - 2 * kMargin)), 1e-6});
  c.metres_per_pixel = span;
  return c;
}

// At 2000 x 1000, three samples per axis would need 18 million, so two are used; at 4096 x 4096
// the loop stops at one, although that still exceeds the budget.
ViewPicture draw_view(const std::vector<ShownGroup> &groups, const Camera &camera, int width,
                      int height) {
  // Up to three samples per pixel along each axis, as many as the sample budget allows.
  int ss = 3;
  while (ss > 1 && long(width) * height * ss * ss > kMaxSamples) --ss;
  // Dividing the scale by ss while enlarging the raster by ss keeps the framed area unchanged.
  Camera fine = camera;
  fine.metres_per_pixel /= ss;
  Rasterizer r(width * ss, height * ss, kBackground);
  const VECTOR3 light = key_light(camera);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const ShownGroup &g = groups[i];
    // The tag is the group's index, which is what lets the boxes below line up with `groups`.
    r.set_tag(static_cast<int>(i));
    const auto &vs = g.geometry->vertices;
    for (const auto &f : g.geometry->faces)
      r.triangle(fine, g.transform.apply(vs[f[0]]), g.transform.apply(vs[f[1]]),
                 g.transform.apply(vs[f[2]]), g.geometry->colour, light);
  }
  // The boxes are measured in fine samples and must be divided by ss to match the reduced image:
  // sample 7 at three per pixel lies in pixel 2.
  ViewPicture out{downsample(r.image(), ss), r.covered(static_cast<int>(groups.size()))};
  for (std::array<int, 4> &b : out.boxes)
    for (int &k : b) k /= ss;
  return out;
}

Image draw_picture(const Vessel &v, View view, int width, int height) {
  return draw_picture(v, {}, view, width, height);
}

Image draw_picture(const Vessel &v, const Appearance &look, View view, int width, int height) {
  const std::vector<ShownGroup> groups = shown_groups(v, look);
  if (view != View::All) return labelled_view(v, groups, view, width, height);
  Image grid(width, height, {90, 96, 108});
  // Two pixels of the grid's own colour stay visible between tiles as a divider; an odd width of
  // 801 gives tiles of 399 and leaves one more column at the right edge.
  const int w = (width - 2) / 2, h = (height - 2) / 2;
  const View views[] = {View::Front, View::Side, View::Top, View::Iso};
  for (int k = 0; k < 4; ++k)
    grid.paste(labelled_view(v, groups, views[k], w, h), (k % 2) * (w + 2), (k / 2) * (h + 2));
  return grid;
}

}  // namespace vk::host
