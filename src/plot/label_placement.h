// Where the labels stand on the picture: along their axis centred on their
// ticks, across it beside the axis line (or an edge), and clear of the legend,
// the offsets and each other.
#pragma once

#include "plot/label_ticks.h"
#include "plot/labels.h"
#include "plot/legend.h"

// The width in pixels of a label's text at text scale k.
int text_width(const char* text, int k);

// Places a label's box along its axis: centred on its tick, moved inwards
// where it would leave the picture's margin; true when it was moved.
bool place_along(Label& label, const Axis& axis);

// The pixels between two labels along the axis, a before b in value.
int distance_along(const Label& a, const Label& b, const Axis& axis);

// Places both axes' labels across their axes, then leaves out every label
// that would stand near the legend, an offset, another label or a mark.
void place_labels(const View& v, LabelLayout& layout, const PixelBox& legend);
