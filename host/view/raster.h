// A small deterministic rasterizer: depth-buffered flat-lit triangles in orthographic
// projection, drawn into an RGB image. The same input gives the same pixels on every
// machine: plain double arithmetic, pixel centres sampled, no threads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frame/api/types.h"

namespace vk::host {

using Rgb = std::array<std::uint8_t, 3>;

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows from the top, three bytes a pixel

  Image(int w, int h, Rgb fill);
  Rgb at(int x, int y) const;
  void set(int x, int y, Rgb c);
  // Copies `part` with its top-left corner at (x, y).
  void paste(const Image &part, int x, int y);
};

// An orthographic camera looking along `forward` with `up` toward the top of the picture,
// for a left-handed vessel frame (x right, y up, z forward): screen right is up x forward.
struct Camera {
  VECTOR3 forward{0, 0, 1}, up{0, 1, 0};
  VECTOR3 centre{0, 0, 0};  // shown at the middle of the picture
  double metres_per_pixel = 0.01;

  VECTOR3 right() const;
  // Pixel coordinates (x to the right, y down, from the top-left corner) and depth.
  VECTOR3 project(VECTOR3 p) const;
};

class Rasterizer {
 public:
  Rasterizer(int width, int height, Rgb background);

  // A triangle in the vessel frame in its colour, lit by a key light from `light` (a unit
  // direction toward the light) and an ambient part; both sides lit alike.
  void triangle(const Camera &camera, VECTOR3 a, VECTOR3 b, VECTOR3 c, std::array<float, 3> colour,
                VECTOR3 light);
  const Image &image() const { return image_; }
  // For each tag from 0 to count - 1, the box of pixels its triangles cover: min x, min y,
  // max x, max y; min > max when none shows.
  std::vector<std::array<int, 4>> covered(int count) const;
  void set_tag(int tag) { tag_ = tag; }

 private:
  Image image_;
  std::vector<double> depth_;
  std::vector<int> tags_;
  int tag_ = -1;
};

// A picture `factor` times smaller, each pixel the mean of a factor x factor block.
Image downsample(const Image &big, int factor);

}  // namespace vk::host
