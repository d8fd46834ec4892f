/*
 * Encodes an Image as an 8-bit RGB PNG in memory, with libpng's output gathered in a string, and
 * hands the bytes to write_whole only once encoding has succeeded.
 */
#include "host/view/png.h"

#include <png.h>

#include <stdexcept>

#include "host/view/output_file.h"

namespace vk::host {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<char *>(data), length);
}

// A string needs no flushing, but passing null instead would select libpng's own flush, which
// takes the io pointer for a FILE.
void flush(png_structp) {}

}  // namespace

std::string png_bytes(const Image &image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info also covers a null png, since the second struct is only created from the first.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot start a PNG image");
  }
  // libpng reports an error by jumping back here, so this must precede the calls that may fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode the PNG image");
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.rgb.data() + std::size_t(y) * image.width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void write_png(const std::filesystem::path &file, const Image &image) {
  write_whole(file, png_bytes(image));
}

}  // namespace vk::host
