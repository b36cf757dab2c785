// The View record: which rectangle of the plane is on the screen, how plane
// units map to pixels, and how the grid is set; with the pixel<->plane
// mappings that every drawing of it uses.
#pragma once

#include <cstdint>

// The plotting formulas carry intermediates with a 64-bit significand; that
// decides which pixel a sample or grid line lands on at a pixel border.
#include "base/extended.h"

struct View {
  double mX;           // x at the left edge (column 0)
  double mY;           // y at the bottom edge (row 479)
  double MX;           // x at the right edge (column 639)
  double MY;           // y at the top edge (row 0)
  double xscale;       // x units per pixel column: (MX - mX) / 639
  double yscale;       // pixel rows per y unit: 479 / (MY - mY)
  int16_t grid_on;     // nonzero: the grid and the axes are drawn
  double GX;           // spacing of the vertical grid lines, in x units
  double GY;           // spacing of the horizontal grid lines, in y units
  int16_t numbers_on;  // nonzero: the axes' numbers are drawn
};

extern View view;

// The mapping between pixels and the plane, unrounded: each caller rounds the
// result where its own formula says, since that point decides pixels. Inline,
// as they run for every column and row of a redraw.
// The x of pixel column px: px * xscale + mX.
inline Extended column_x(const View& v, int px) { return px * Extended{v.xscale} + v.mX; }
// The y of pixel row py: MY - py / yscale.
inline Extended row_y(const View& v, int py) { return v.MY - py / Extended{v.yscale}; }
// The real row at which the value y lies: (MY - y) * yscale (0 at the top edge).
inline Extended row_of_y(const View& v, double y) { return (Extended{v.MY} - y) * v.yscale; }
