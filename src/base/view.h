// The View record: which rectangle of the plane is on the picture, the
// picture's size in pixels, how plane units map to pixels, and how the grid is
// set; with the pixel<->plane mappings that every drawing of it uses.
#pragma once

#include <cstdint>

// The plotting formulas carry intermediates with a 64-bit significand; that
// decides which pixel a sample or grid line lands on at a pixel border.
#include "base/extended.h"

// The picture's size without --size, and the sizes it may be given.
constexpr int DEFAULT_WIDTH = 640;
constexpr int DEFAULT_HEIGHT = 480;
constexpr int MIN_WIDTH = 64;
constexpr int MIN_HEIGHT = 48;
constexpr int MAX_WIDTH = 8192;
constexpr int MAX_HEIGHT = 8192;

// A picture's size in pixels.
struct PictureSize {
  int width, height;
};

constexpr bool operator==(PictureSize a, PictureSize b) { return a.width == b.width && a.height == b.height; }

// Whether a picture may have the size: MIN_WIDTH..MAX_WIDTH by MIN_HEIGHT..MAX_HEIGHT.
constexpr bool is_picture_size(PictureSize size) {
  return size.width >= MIN_WIDTH && size.width <= MAX_WIDTH && size.height >= MIN_HEIGHT && size.height <= MAX_HEIGHT;
}

struct View {
  double mX;                    // x at the left edge (column 0)
  double mY;                    // y at the bottom edge (row H - 1)
  double MX;                    // x at the right edge (column W - 1)
  double MY;                    // y at the top edge (row 0)
  double xscale;                // x units per pixel column: (MX - mX) / (W - 1)
  double yscale;                // pixel rows per y unit: (H - 1) / (MY - mY)
  int16_t grid_on;              // nonzero: the grid and the axes are drawn
  double GX;                    // spacing of the vertical grid lines, in x units
  double GY;                    // spacing of the horizontal grid lines, in y units
  int16_t numbers_on;           // nonzero: the axes' numbers are drawn
  int width = DEFAULT_WIDTH;    // W: the picture's pixel columns
  int height = DEFAULT_HEIGHT;  // H: its pixel rows
  int16_t points_on = 0;        // nonzero: the points of interest are marked
};

inline PictureSize picture_size(const View& v) { return {v.width, v.height}; }

// The text scale k: each font pixel of the questions, the numbers and the
// legend is a k x k block, and every distance of their layout is k times the
// default picture's. 1 up to twice the default size each way.
constexpr int text_scale(PictureSize size) {
  const int across = size.width / DEFAULT_WIDTH, down = size.height / DEFAULT_HEIGHT;
  const int k = across < down ? across : down;
  return k > 1 ? k : 1;
}
inline int text_scale(const View& v) { return text_scale(picture_size(v)); }

// The mapping between pixels and the plane, unrounded: each caller rounds the
// result where its own formula says, since that point decides pixels. Inline,
// as they run for every column and row of a redraw.
// The x of pixel column px: px * xscale + mX.
inline Extended column_x(const View& v, int px) { return px * Extended{v.xscale} + v.mX; }
// The y of pixel row py: MY - py / yscale.
inline Extended row_y(const View& v, int py) { return v.MY - py / Extended{v.yscale}; }
// The real row at which the value y lies: (MY - y) * yscale (0 at the top edge).
inline Extended row_of_y(const View& v, double y) { return (Extended{v.MY} - y) * v.yscale; }

// The plane point of pixel (column, row), rounded to double: the x is the one
// the curve samples the column at, and the one the title shows.
inline double pixel_x(const View& v, int column) { return static_cast<double>(column_x(v, column)); }
inline double pixel_y(const View& v, int row) { return static_cast<double>(row_y(v, row)); }

// True when the View can be drawn: finite bounds with MX above mX and MY above
// mY, finite nonzero scales, and grid spacings that are finite and positive.
bool view_is_usable(const View& v);

// True when two Views show the same rectangle of the plane on pictures of the
// same size, at the same scales.
bool same_frame(const View& a, const View& b);
