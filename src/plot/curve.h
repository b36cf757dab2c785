// The curve: one sample per screen column, left to right, joined into one
// polyline per run of visible samples.
#pragma once

#include <cstdint>

constexpr int CURVE_COLOUR = 7;  // light grey

struct ColumnSample {
  bool visible;  // f is defined at the column's x and its row lies on the screen
  int16_t py;    // the row, when visible
};

// The screen row of the curve in column px, when there is one.
ColumnSample sample_column(int16_t px);

// r rounded to a whole number, halves upwards: 239.5 becomes 240.
double round_half_up(double r);

// Draws the curve over the current View.
void trace_curve();
