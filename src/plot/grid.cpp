#include "plot/grid.h"

#include <cmath>

#include "base/display.h"
#include "base/view.h"
#include "plot/drawing.h"

namespace {

// A pixel covers the interval of width w (in grid units) centred on c. A
// multiple of the spacing lies in (lo, hi] exactly when the floors of the two
// ends differ. Zero strictly inside makes the line an axis; zero exactly on an
// edge gives a product of 0 and an ordinary grid line. The product is
// compared unrounded.
GridSpan interval_span(double w, double c) {
  const Extended half = Extended{w} * 0.5;
  return {static_cast<double>(c - half), static_cast<double>(half + c)};
}

int16_t interval_colour(double w, double c, int16_t axis_colour) {
  const Extended half = Extended{w} * 0.5;
  const GridSpan span = interval_span(w, c);
  if (std::floor(span.hi) == std::floor(span.lo)) return 0;
  const Extended product = (c - half) * (c + half);
  return product >= 0 ? GRID_COLOUR : axis_colour;
}

// A column's width and a row's height in grid units: the same for every
// column and every row of a view, so a redraw works them out once.
double column_width(const View& v) { return static_cast<double>(Extended{v.xscale} / v.GX); }
double row_height(const View& v) { return static_cast<double>((1 / Extended{v.yscale}) / v.GY); }

// The column's x is not rounded on its own here, only the centre is.
double column_centre(int16_t px) { return static_cast<double>(column_x(view, px) / view.GX); }

// Neither py / yscale nor the difference is rounded on its own: rounding the
// quotient loses the horizontal axis of the default view.
double row_centre(int16_t py) { return static_cast<double>(row_y(view, py) / view.GY); }

int16_t column_colour(double w, int16_t px) { return interval_colour(w, column_centre(px), Y_AXIS_COLOUR); }

int16_t row_colour(double h, int16_t py) { return interval_colour(h, row_centre(py), X_AXIS_COLOUR); }

}  // namespace

GridSpan grid_column_span(int16_t px) { return interval_span(column_width(view), column_centre(px)); }

GridSpan grid_row_span(int16_t py) { return interval_span(row_height(view), row_centre(py)); }

int16_t grid_column_colour(int16_t px) { return column_colour(column_width(view), px); }

int16_t grid_row_colour(int16_t py) { return row_colour(row_height(view), py); }

void draw_grid() {
  const double w = column_width(view);
  for (int16_t px = 0; px < SCREEN_COLUMNS; ++px) {
    const int16_t k = column_colour(w, px);
    if (k != 0) add_line(k, px, 0, px, SCREEN_ROWS - 1);
  }
  const double h = row_height(view);
  for (int16_t py = 0; py < SCREEN_ROWS; ++py) {
    const int16_t k = row_colour(h, py);
    if (k != 0) add_line(k, 0, py, SCREEN_COLUMNS - 1, py);
  }
}
