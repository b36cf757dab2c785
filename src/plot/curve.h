// The curves: for each function source in turn, one sample per picture column,
// left to right, joined into one polyline per run of visible samples.
#pragma once

#include <cstdint>

#include "base/display.h"
#include "base/redraw_check.h"
#include "base/view.h"
#include "definition/function_source.h"

constexpr int CURVE_COLOUR = 7;  // light grey: the curve of the first (or only) file

// The colour of each function source's curve, in the order the files are
// named: light grey, light green, light cyan, light magenta, light red,
// white, light blue, brown. None is a colour of the grid or the axes.
constexpr int CURVE_COLOURS[MAX_FUNCTION_FILES] = {CURVE_COLOUR, 10, 11, 13, 12, 15, 9, 6};

struct ColumnSample {
  bool visible;  // f is defined at the column's x and its row lies on the picture
  int16_t py;    // the row, when visible
  double r;      // the row before rounding, when visible
};

// The row of function source's curve in column px of the View, when there is one.
ColumnSample sample_column(const View& v, int16_t px, int source = 0);

// r rounded to a whole number, halves upwards: 239.5 becomes 240.
double round_half_up(double r);

// Draws every function source's curve in turn, a later one over an earlier
// one; false when the check stopped it. Without a check it never stops.
bool trace_curve(const View& v, Display& d, RedrawCheck& check);
void trace_curve(const View& v, Display& d);
