#include "plot/grid.h"

#include <cmath>

#include "interaction/view.h"
#include "platform/display.h"

namespace {

// A pixel covers the interval of width w (in grid units) centred on c. A
// multiple of the spacing lies in (lo, hi] exactly when the floors of the two
// ends differ. Zero strictly inside makes the line an axis; zero exactly on an
// edge gives a product of 0 and an ordinary grid line. The product is
// compared unrounded.
int16_t interval_colour(double w, double c, int16_t axis_colour) {
  const double hi = static_cast<double>(Extended{w} * 0.5 + c);
  const double lo = static_cast<double>(c - Extended{w} * 0.5);
  if (std::floor(hi) == std::floor(lo)) return 0;
  const Extended product = (c - Extended{w} * 0.5) * (c + Extended{w} * 0.5);
  return product >= 0 ? GRID_COLOUR : axis_colour;
}

}  // namespace

int16_t grid_column_colour(int16_t px) {
  const double w = static_cast<double>(Extended{view.xscale} / view.GX);
  // The column's x is not rounded on its own here, only the centre is.
  const double c = static_cast<double>(column_x(view, px) / view.GX);
  return interval_colour(w, c, Y_AXIS_COLOUR);
}

int16_t grid_row_colour(int16_t py) {
  const double h = static_cast<double>((1 / Extended{view.yscale}) / view.GY);
  // Neither py / yscale nor the difference is rounded on its own: rounding the
  // quotient loses the horizontal axis of the default view.
  const double c = static_cast<double>(row_y(view, py) / view.GY);
  return interval_colour(h, c, X_AXIS_COLOUR);
}

void draw_grid() {
  for (int16_t px = 0; px < SCREEN_COLUMNS; ++px) {
    const int16_t k = grid_column_colour(px);
    if (k == 0) continue;
    set_colour(k);
    move_to(px, 0);
    line_to(px, SCREEN_ROWS - 1);
  }
  for (int16_t py = 0; py < SCREEN_ROWS; ++py) {
    const int16_t k = grid_row_colour(py);
    if (k == 0) continue;
    set_colour(k);
    move_to(0, py);
    line_to(SCREEN_COLUMNS - 1, py);
  }
}
