// The numbers on the picture: labels at a choice of ticks along both axes,
// in the 8x8 console font, drawn after the grid. With the grid on the ticks
// are grid lines (every one, or every 2nd, 5th, 10th, 20th ... line); with it
// off they are nice values (1, 2 or 5 times a power of ten) about one every
// 80 columns and 60 rows, marked by short ticks. Every label is a number that
// lies in its tick's column (or row), in the shortest form that does. The
// layout is worked out once per View and kept in the module's record.
#pragma once

#include <cstdint>

#include "base/view.h"
#include "plot/legend.h"

constexpr int LABEL_COLOUR = 7;      // light grey, on a black margin
constexpr int TICK_LENGTH = 5;       // pixels of a tick mark across its axis
constexpr int MAX_AXIS_LABELS = 80;  // more than fit along the wider axis
constexpr int LABEL_TEXT_SIZE = 28;  // the longest label and its terminator
constexpr int X_TICK_SPACING = 80;   // columns between ticks with the grid off, about
constexpr int Y_TICK_SPACING = 60;   // rows between ticks with the grid off, about
constexpr int X_LABEL_GAP = 8;       // pixels at least between two x labels
constexpr int Y_LABEL_GAP = 4;       // pixels at least between two y labels

// A rectangle of pixels, both corners included; empty when right < left.
struct PixelBox {
  int left, top, right, bottom;
};

// One tick and its label: the text, where its glyphs stand. A tick whose
// label would stand over another, over the legend, or for which no short
// enough number lies in its column, has no label shown.
struct Label {
  int tick;      // the column (x) or row (y) of its tick or grid line
  bool shown;    // the label is drawn
  PixelBox box;  // the text's glyph cells; a margin of one pixel round it is painted black
  char text[LABEL_TEXT_SIZE];
};

// The ticks of one axis in the order of their values (left to right, bottom
// to top), and the offset their labels count from when the span is tiny
// beside the values ("+1e9": a label's value is the offset plus its text).
struct AxisLabels {
  Label labels[MAX_AXIS_LABELS];
  int count;
  double offset;    // 0 when there is none
  bool has_offset;  // the offset's text is in `offset_label`
  Label offset_label;
  int mark_lo;  // the tick marks' extent across the axis (rows for x,
  int mark_hi;  // columns for y); mark_hi < mark_lo: no marks (grid on)
};

// The numbers as laid out for one View and legend; the module's state.
struct LabelLayout {
  bool laid_out;  // the rest describes `for_view` and `for_legend`
  View for_view;  // the View it was laid out for (numbers_on aside)
  LegendRectangle for_legend;
  AxisLabels x, y;
};

extern LabelLayout label_layout;

// The layout for the current View: worked out again only when the View or the
// legend has changed since the last call. Allocates nothing.
const LabelLayout& lay_out_labels();

// Draws the tick marks and the labels of the current View's layout.
void draw_labels();

// Forgets the layout, as at program start.
void reset_labels();
