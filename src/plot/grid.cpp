#include "plot/grid.h"

#include <cmath>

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
double column_centre(const View& v, int16_t px) { return static_cast<double>(column_x(v, px) / v.GX); }

// Neither py / yscale nor the difference is rounded on its own: rounding the
// quotient loses the horizontal axis of the default view.
double row_centre(const View& v, int16_t py) { return static_cast<double>(row_y(v, py) / v.GY); }

int16_t column_colour(const View& v, double w, int16_t px) {
  return interval_colour(w, column_centre(v, px), Y_AXIS_COLOUR);
}

int16_t row_colour(const View& v, double h, int16_t py) { return interval_colour(h, row_centre(v, py), X_AXIS_COLOUR); }

}  // namespace

GridSpan grid_column_span(const View& v, int16_t px) { return interval_span(column_width(v), column_centre(v, px)); }

GridSpan grid_row_span(const View& v, int16_t py) { return interval_span(row_height(v), row_centre(v, py)); }

int16_t grid_column_colour(const View& v, int16_t px) { return column_colour(v, column_width(v), px); }

int16_t grid_row_colour(const View& v, int16_t py) { return row_colour(v, row_height(v), py); }

void draw_grid(const View& v, Display& d) {
  const double w = column_width(v);
  for (int px = 0; px < v.width; ++px) {
    const int16_t k = column_colour(v, w, static_cast<int16_t>(px));
    if (k != 0) add_line(d, k, px, 0, px, v.height - 1);
  }
  const double h = row_height(v);
  for (int py = 0; py < v.height; ++py) {
    const int16_t k = row_colour(v, h, static_cast<int16_t>(py));
    if (k != 0) add_line(d, k, 0, py, v.width - 1, py);
  }
}
