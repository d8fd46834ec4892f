/*
 * Copies pictures pixel by pixel into and out of Cairo's 32-bit surfaces, and draws text on a
 * Cairo context. The copies share no memory with their source. Both text functions select their
 * font through use_font, whose first call also registers the clean-up at exit. draw_text restores
 * the context's state afterwards, while draw_label leaves its font, size and colour set.
 */
#include "host/view/cairo_image.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vk::host {

namespace {

// Cairo's toy text keeps fonts and the fontconfig configuration until exit; releasing them
// there keeps leak checkers quiet about what is not a leak.
void release_fonts() {
  // Cairo goes first because its cached fonts still hold fontconfig objects.
  cairo_debug_reset_static_data();
  FcFini();
}

void select_font(cairo_t *cr, cairo_font_weight_t weight) {
  // A static local, so the handler is registered once, at the first font selection.
  static const bool registered = std::atexit(release_fonts) == 0;
  (void)registered;
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, weight);
}

}  // namespace

void use_font(cairo_t *cr) {
  select_font(cr, CAIRO_FONT_WEIGHT_NORMAL);
}

cairo_surface_t *surface_from(const Image &image) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  cairo_surface_flush(s);
  unsigned char *data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.at(x, y);
      // A pixel is a native-endian 0x00RRGGBB word: {255, 128, 0} becomes 0x00FF8000.
      const std::uint32_t px = (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
      std::memcpy(data + y * stride + x * 4, &px, 4);
    }
  // Cairo must be told of pixels written behind its back.
  cairo_surface_mark_dirty(s);
  return s;
}

Image image_from(cairo_surface_t *s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const unsigned char *data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  Image image(w, h, {0, 0, 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t px;
      // Reads four bytes a pixel, so the surface must be a 32-bit image surface; the top byte is
      // dropped.
      std::memcpy(&px, data + y * stride + x * 4, 4);
      image.set(x, y,
                {static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8),
                 static_cast<std::uint8_t>(px)});
    }
  return image;
}

void draw_text(cairo_t *cr, double x, double y, const std::string &text, double size,
               double align_x, double angle) {
  cairo_save(cr);
  use_font(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  // With an advance of 40, align_x 0.5 starts the text at -20; at size 10 the baseline lies 3.5
  // below the anchor.
  cairo_move_to(cr, -e.x_advance * align_x, size * 0.35);
  cairo_show_text(cr, text.c_str());
  cairo_restore(cr);
}

void draw_label(cairo_t *cr, double x, double y, const std::string &text, double size) {
  use_font(cr);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  const double pad = size * 0.3;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.75);
  // y_bearing is negative for text above the baseline, which puts the box's top above y.
  cairo_rectangle(cr, x + ext.x_bearing - pad, y + ext.y_bearing - pad, ext.width + 2 * pad,
                  ext.height + 2 * pad);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

}  // namespace vk::host
