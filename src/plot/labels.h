// The numbers on the picture: labels at a choice of ticks along both axes,
// in the 8x8 console font, drawn after the grid. With the grid on the ticks
// are grid lines (every one, or every 2nd, 5th, 10th, 20th ... line); with it
// off they are nice values (1, 2 or 5 times a power of ten) about one every
// 80 columns and 60 rows, marked by short ticks. Every label is a number that
// lies in its tick's column (or row), in the fewest digits that do, and all
// the labels of an axis are written in one notation. At text scale k each
// font pixel is a k x k block and every distance of the layout is k times as
// long. The layout is worked out once per View and kept in the module's
// record.
//
// The work is split by job: base/decimal_text writes and compares the
// numbers, label_ticks chooses an axis's ticks, offset and notation,
// label_placement places the labels on the picture, and this module keeps
// the layout and draws it.
#pragma once

#include <cstdint>

#include "base/decimal_text.h"
#include "base/display.h"
#include "base/pixel_box.h"
#include "base/view.h"
#include "plot/legend.h"

constexpr int LABEL_COLOUR = 7;  // light grey, on a black margin
constexpr int TICK_LENGTH = 5;   // pixels of a tick mark across its axis
// More than fit along the longest axis, each label's glyph (8) and gap (4) apart.
constexpr int MAX_AXIS_LABELS = MAX_HEIGHT / 12 + 2;
constexpr int LABEL_TEXT_SIZE = DECIMAL_TEXT_SIZE;  // the longest label and its terminator
constexpr int X_TICK_SPACING = 80;                  // columns between ticks with the grid off, about
constexpr int Y_TICK_SPACING = 60;                  // rows between ticks with the grid off, about
constexpr int X_LABEL_GAP = 8;                      // pixels at least between two x labels
constexpr int Y_LABEL_GAP = 4;                      // pixels at least between two y labels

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
// beside the values ("+1e9": a label's value is the offset plus its text, as
// exact decimals).
struct AxisLabels {
  Label labels[MAX_AXIS_LABELS];
  int count;
  Decimal offset;         // 0 when there is none
  Extended offset_value;  // where the ticks count from: the offset, or its double
  Notation notation;      // of every label but the offset
  bool has_offset;        // the offset's text is in `offset_label`
  Label offset_label;
  int mark_lo;  // the tick marks' extent across the axis (rows for x,
  int mark_hi;  // columns for y); mark_hi < mark_lo: no marks (grid on)
};

// The numbers as laid out for one View and legend; the module's state.
struct LabelLayout {
  bool laid_out;  // the rest describes `for_view` and `for_legend`
  View for_view;  // the View it was laid out for (numbers_on aside)
  PixelBox for_legend;
  AxisLabels x, y;
};

// The layout for the View: worked out again only when the View or the
// legend has changed since the last call. Allocates nothing.
const LabelLayout& lay_out_labels(const View& v);

// Draws the tick marks and the labels of the View's layout.
void draw_labels(const View& v, Display& d);

// Forgets the layout, as at program start.
void reset_labels();
