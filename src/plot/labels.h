// The numbers on the picture: labels at a choice of ticks along both axes,
// in the 8x8 console font, drawn after the grid. With the grid on the ticks
// are grid lines; with it off they are nice values (1, 2 or 5 times a power
// of ten) marked by short ticks. The layout is worked out once per View.
#pragma once

#include <cstdint>

#include "interaction/view.h"

constexpr int LABEL_COLOUR = 7;                // light grey, on a black margin
constexpr int TICK_LENGTH = 5;                 // pixels of a tick mark across its axis
constexpr int MAX_AXIS_LABELS = 80;            // more than fit along the wider axis
constexpr int LABEL_TEXT_SIZE = 28;            // the longest label and its terminator
constexpr int X_TICK_SPACING = 80;             // columns between ticks with the grid off, about
constexpr int Y_TICK_SPACING = 60;             // rows between ticks with the grid off, about

// A rectangle of pixels, both corners included; empty when right < left.
struct PixelBox {
  int16_t left, top, right, bottom;
};
constexpr PixelBox NO_BOX = {0, 0, -1, -1};

// One label: its text, where its glyphs stand, and its tick.
struct Label {
  int16_t tick;  // the column (x) or row (y) of its tick or grid line
  PixelBox box;  // the text's glyph cells; a margin of one pixel round it is painted black
  char text[LABEL_TEXT_SIZE];
};

// The labels of one axis, in the order of their ticks (left to right, bottom
// to top), and the offset they count from, when the span is tiny beside the
// values ("+1e9": a label's value is the offset plus its text).
struct AxisLabels {
  Label labels[MAX_AXIS_LABELS];
  int count;
  bool has_offset;
  Label offset;     // its tick means nothing
  int16_t mark_lo;  // the tick marks' extent across the axis (rows for x,
  int16_t mark_hi;  // columns for y); mark_hi < mark_lo: no marks (grid on)
};

// The numbers as laid out for one View; the module's state.
struct LabelLayout {
  bool laid_out;     // the rest describes `for_view` and `for_keep_out`
  View for_view;     // the View it was laid out for
  PixelBox for_keep_out;
  PixelBox keep_out;  // no label is drawn over it (the legend), NO_BOX for none
  AxisLabels x, y;
};

extern LabelLayout label_layout;

// A rectangle no label may cover, such as a legend; NO_BOX for none.
void set_label_keep_out(PixelBox box);

// The layout for the current View: worked out again only when the View or the
// rectangle to keep out has changed since the last call.
const LabelLayout& lay_out_labels();

// Draws the tick marks and the labels of the current View's layout.
void draw_labels();

// Forgets the layout, as at program start.
void reset_labels();
