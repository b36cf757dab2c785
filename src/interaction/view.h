// The View: which rectangle of the plane is on the screen, how plane units
// map to pixels, and how the grid is set; with the key commands that change it.
#pragma once

#include <cstdint>

// The plotting formulas carry intermediates with a 64-bit significand; that
// decides which pixel a sample or grid line lands on at a pixel border.
#include "interaction/extended.h"

struct View {
  double mX;        // x at the left edge (column 0)
  double mY;        // y at the bottom edge (row 479)
  double MX;        // x at the right edge (column 639)
  double MY;        // y at the top edge (row 0)
  double xscale;    // x units per pixel column: (MX - mX) / 639
  double yscale;    // pixel rows per y unit: 479 / (MY - mY)
  int16_t grid_on;  // nonzero: the grid and the axes are drawn
  double GX;        // spacing of the vertical grid lines, in x units
  double GY;        // spacing of the horizontal grid lines, in y units
  int16_t numbers_on;  // nonzero: the axes' numbers are drawn
};

extern View view;

constexpr double PAN_FRACTION = 0.2;

// x from -10 to 10, y from -7.5 to 7.5, grid off with spacing 1.
void apply_default_view();
// Derives xscale and yscale from the bounds.
void update_scales();
// True when the View can be drawn: finite bounds with MX above mX and MY above
// mY, finite nonzero scales, and grid spacings that are finite and positive.
bool view_is_usable(const View& candidate);
// Applies the command of a key code (letters already folded to lower case)
// to the View; false when the code is not a command. A command whose result
// is not usable leaves the View as it was (and still counts as a command).
bool apply_key_command(int code);

// The mapping between pixels and the plane, unrounded: each caller rounds the
// result where its own formula says, since that point decides pixels. Inline,
// as they run for every column and row of a redraw.
// The x of pixel column px: px * xscale + mX.
inline Extended column_x(const View& v, int px) { return px * Extended{v.xscale} + v.mX; }
// The y of pixel row py: MY - py / yscale.
inline Extended row_y(const View& v, int py) { return v.MY - py / Extended{v.yscale}; }
// The real row at which the value y lies: (MY - y) * yscale (0 at the top edge).
inline Extended row_of_y(const View& v, double y) { return (Extended{v.MY} - y) * v.yscale; }
