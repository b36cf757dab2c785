// The grid and its axes: a full-height line in every column that a multiple of
// GX passes through, a full-width line in every row that a multiple of GY does.
#pragma once

#include <cstdint>

#include "base/display.h"
#include "base/view.h"

constexpr int GRID_COLOUR = 1;     // blue: ordinary grid lines
constexpr int Y_AXIS_COLOUR = 14;  // yellow: the vertical line where x = 0
constexpr int X_AXIS_COLOUR = 4;   // red: the horizontal line where y = 0

// The interval a pixel covers, in grid units: a multiple of the spacing lies
// in it when lo < n <= hi, exactly as the grid draws its lines.
struct GridSpan {
  double lo, hi;
};
GridSpan grid_column_span(const View& v, int16_t px);
GridSpan grid_row_span(const View& v, int16_t py);

// 0 for no line in column px of the View, else the colour of its line.
int16_t grid_column_colour(const View& v, int16_t px);
// 0 for no line in row py of the View, else the colour of its line.
int16_t grid_row_colour(const View& v, int16_t py);
// Draws the View's columns' lines, then its rows', so rows show at every
// crossing.
void draw_grid(const View& v, Display& d);
