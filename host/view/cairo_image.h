// Between the rasterizer's RGB images and Cairo's image surfaces, for text drawn over a
// picture and for plots written as PNG.
#pragma once

#include <cairo.h>

#include <string>

#include "host/view/raster.h"

namespace vk::host {

// The font every picture and plot uses.
inline constexpr const char *kFont = "DejaVu Sans";

// Selects the font for text that follows (call it rather than cairo_select_font_face).
void use_font(cairo_t *cr);

// A new RGB24 surface holding the image; the caller destroys it.
cairo_surface_t *surface_from(const Image &image);
Image image_from(cairo_surface_t *surface);

// Text anchored at (x, y), vertically centred on it: align_x 0 puts its left end there, 0.5
// its middle, 1 its right end; turned by `angle` radians about that point.
void draw_text(cairo_t *cr, double x, double y, const std::string &text, double size,
               double align_x, double angle = 0);

// Text with its baseline's left end at (x, y), on a pale box so that it reads on any picture.
void draw_label(cairo_t *cr, double x, double y, const std::string &text, double size);

}  // namespace vk::host
