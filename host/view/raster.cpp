/*
 * Turns triangles in the vessel frame into pixels: each is projected through a Camera, given one
 * shade for the whole face and written where it is nearer than what was drawn before. The image,
 * the depths and the tags share the index y * width + x and change together, so covered() sees
 * only what is still visible at the end. A tag applies to the triangles drawn after set_tag.
 * downsample averages a finished picture down to a smaller one.
 */
#include "host/view/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/physics/geometry.h"

namespace vk::host {

Image::Image(int w, int h, Rgb fill) : width(w), height(h), rgb(std::size_t(w) * h * 3) {
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::copy(fill.begin(), fill.end(), &rgb[i]);
}

Rgb Image::at(int x, int y) const {
  const std::size_t i = (std::size_t(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// No bounds check: callers clip first, as paste and triangle do. In an image 10 wide, pixel (3, 2)
// starts at byte (2 * 10 + 3) * 3 = 69.
void Image::set(int x, int y, Rgb c) {
  const std::size_t i = (std::size_t(y) * width + x) * 3;
  std::copy(c.begin(), c.end(), &rgb[i]);
}

void Image::paste(const Image &part, int x0, int y0) {
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x)
      if (x0 + x >= 0 && x0 + x < width && y0 + y >= 0 && y0 + y < height)
        set(x0 + x, y0 + y, part.at(x, y));
}

VECTOR3 Camera::right() const {
  return unit(cross(up, forward));
}

// The up vector is rebuilt from forward and right, so the camera's own need not be perpendicular
// to forward, only not parallel to it. x and y count from the centre, which triangle() shifts by
// half the picture. At 0.01 m a pixel, a point 1 m above the centre gets y = -100.
VECTOR3 Camera::project(VECTOR3 p) const {
  const VECTOR3 d = p - centre;
  const VECTOR3 r = right(), u = unit(cross(forward, r));
  return {dot(d, r) / metres_per_pixel, -dot(d, u) / metres_per_pixel, dot(d, unit(forward))};
}

Rasterizer::Rasterizer(int width, int height, Rgb background)
    : image_(width, height, background),
      depth_(std::size_t(width) * height, std::numeric_limits<double>::infinity()),
      tags_(std::size_t(width) * height, -1) {}

void Rasterizer::triangle(const Camera &camera, VECTOR3 a, VECTOR3 b, VECTOR3 c,
                          std::array<float, 3> colour, VECTOR3 light) {
  // Flat shading from the face's own normal, turned toward the viewer.
  VECTOR3 n = unit(cross(b - a, c - a));
  if (length(n) == 0) return;
  if (dot(n, camera.forward) > 0) n = -n;
  // A face square to the light gets 1, one at 60 degrees 0.35 + 0.65 * 0.5 = 0.675, and one turned
  // away keeps 0.35.
  const double lit = 0.35 + 0.65 * std::max(0.0, dot(n, light));
  Rgb shade;
  for (int k = 0; k < 3; ++k)
    shade[k] = static_cast<std::uint8_t>(std::lround(std::clamp(colour[k] * lit, 0.0, 1.0) * 255));

  const double cx = image_.width / 2.0, cy = image_.height / 2.0;
  VECTOR3 p[3] = {camera.project(a), camera.project(b), camera.project(c)};
  for (VECTOR3 &q : p) q = {q.x + cx, q.y + cy, q.z};
  // Twice the signed area on screen; its sign follows the winding. A face seen edge-on comes out
  // near zero and is dropped before the divisions below.
  const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (std::fabs(area) < 1e-12) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
  const int x1 =
      std::min(image_.width - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
  const int y1 =
      std::min(image_.height - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
  auto edge = [](const VECTOR3 &u, const VECTOR3 &v, double x, double y) {
    return (v.x - u.x) * (y - u.y) - (v.y - u.y) * (x - u.x);
  };
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Dividing by the signed area makes the weights positive inside for either winding, and they
      // sum to 1.
      const double w0 = edge(p[1], p[2], px, py) / area;
      const double w1 = edge(p[2], p[0], px, py) / area;
      const double w2 = edge(p[0], p[1], px, py) / area;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      // Without perspective, depth is linear across the screen, so this plain weighting is exact.
      const double z = w0 * p[0].z + w1 * p[1].z + w2 * p[2].z;
      const std::size_t i = std::size_t(y) * image_.width + x;
      // At equal depth the triangle drawn first stays, so drawing order decides between coplanar
      // faces.
      if (z >= depth_[i]) continue;
      depth_[i] = z;
      tags_[i] = tag_;
      image_.set(x, y, shade);
    }
  }
}

// Each box starts inverted, so a tag with no visible pixel keeps min > max.
std::vector<std::array<int, 4>> Rasterizer::covered(int count) const {
  std::vector<std::array<int, 4>> boxes(std::size_t(std::max(count, 0)),
                                        {image_.width, image_.height, -1, -1});
  for (int y = 0; y < image_.height; ++y)
    for (int x = 0; x < image_.width; ++x) {
      const int tag = tags_[std::size_t(y) * image_.width + x];
      if (tag < 0 || tag >= count) continue;
      std::array<int, 4> &b = boxes[std::size_t(tag)];
      b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
  return boxes;
}

// Columns and rows left over by the division are dropped: 1001 wide by 2 gives 500. Adding n / 2
// rounds to nearest: a sum of 10 over 4 pixels gives 3.
Image downsample(const Image &big, int factor) {
  Image small(big.width / factor, big.height / factor, {0, 0, 0});
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      int sum[3] = {0, 0, 0};
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx) {
          const Rgb c = big.at(x * factor + dx, y * factor + dy);
          for (int k = 0; k < 3; ++k) sum[k] += c[k];
        }
      const int n = factor * factor;
      small.set(x, y,
                {static_cast<std::uint8_t>((sum[0] + n / 2) / n),
                 static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                 static_cast<std::uint8_t>((sum[2] + n / 2) / n)});
    }
  return small;
}

}  // namespace vk::host
