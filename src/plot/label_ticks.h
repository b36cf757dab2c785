// The ticks of one axis and their labels' text: an offset first when the
// values in view are far from 0 beside their span, then the step of ticks
// whose labels stand apart, then one notation for the whole axis, as a
// reader expects of a scale.
#pragma once

#include "base/view.h"
#include "plot/labels.h"

// One axis of the View, as the labels see it.
struct Axis {
  const View* view;
  bool is_x;
  int pixels;               // columns (x) or rows (y)
  double lo, hi;            // the View's bounds along it
  double pixel_size;        // the plane's extent of one pixel
  double grid_spacing;      // GX or GY
  int tick_spacing;         // pixels between ticks with the grid off, about
  int least_tick_distance;  // pixels between ticks whose labels can stand apart
  int label_gap;            // pixels at least between two labels
  int k;                    // the text scale
};

Axis x_axis(const View& v);
Axis y_axis(const View& v);

// When the values in view are many tick steps from 0, the labels count from
// the shortest number in view, shown once with its sign; else no offset.
void choose_offset(const Axis& axis, AxisLabels& labels);

// The ticks, each with its label's text and its place along the axis; none
// when no step of ticks fits before the steps leave the doubles.
void choose_ticks(const Axis& axis, AxisLabels& labels);
