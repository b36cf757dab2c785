// The raster written as a 4-bit palette PNG with the 16 VGA colours, through
// libpng and zlib.
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "base/display.h"
#include "base/palette.h"
#include "pictures/png_picture.h"

namespace {

// Where libpng's bytes go, and the system's reason for the first failed write.
struct PngSink {
  std::FILE* file;
  std::string* error;
};

// libpng reports an error by calling this, which must not return; a reason
// already given (a failed write's) is kept.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (sink->error->empty()) *sink->error = message;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Writes libpng's bytes; a short write fails with the system's reason.
void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (std::fwrite(data, 1, length, sink->file) != length) {
    *sink->error = std::strerror(errno);
    png_error(png, "write failed");
  }
}

void flush_png_bytes(png_structp) {}

// One raster row enlarged to scale pixels a column and packed two pixels a
// byte, the left one in the high nibble, into row.
void pack_row(int y, int scale, png_byte* row) {
  const int width = display.width * scale;
  const uint8_t* pixels = raster_row(display, y);
  std::memset(row, 0, static_cast<size_t>(width + 1) / 2);
  for (int i = 0; i < width; ++i) {
    const png_byte colour = pixels[i / scale] & 0x0F;
    row[static_cast<size_t>(i / 2)] |= static_cast<png_byte>(i % 2 == 0 ? colour << 4 : colour);
  }
}

}  // namespace

// Writes the raster as a 4-bit palette PNG with the 16 VGA colours to file,
// each pixel enlarged to scale x scale. Rows are not filtered and deflate
// codes runs: an image of few long runs compresses best and fastest so.
// False with error set (the system's reason for a failed write) on failure.
bool write_png(std::FILE* file, int scale, const PaletteColour* colours, std::string& error) {
  PngSink sink{file, &error};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
  if (png == nullptr) {
    error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // A fixed row, not a container: nothing that libpng's longjmp could skip
  // over lives in this function's frame.
  static png_byte row[(MAX_PNG_SIDE + 1) / 2];
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (error.empty()) error = "libpng could not start";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, write_png_bytes, flush_png_bytes);
  png_set_IHDR(png, info, display.width * scale, display.height * scale, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_color palette[PALETTE_SIZE];
  for (int i = 0; i < PALETTE_SIZE; ++i) palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
  png_set_PLTE(png, info, palette, PALETTE_SIZE);
  png_write_info(png, info);
  for (int y = 0; y < display.height; ++y) {
    pack_row(y, scale, row);
    for (int copy = 0; copy < scale; ++copy) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}
