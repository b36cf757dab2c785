// The legend of a picture of several functions: in the top right corner, a
// black rectangle framed in dark grey holding each file's name in its curve's
// colour, one line each in the 8x16 console font, in the order the files are
// named. A picture of one function has none. At text scale k each font
// pixel is a k x k block, and the frame, margin and padding are k times as
// wide.
#pragma once

#include "base/display.h"
#include "base/pixel_box.h"
#include "base/view.h"

constexpr int LEGEND_BORDER_COLOUR = 8;  // dark grey, a colour no curve, grid line or axis has
// The most characters a name shows; a longer one shows an ellipsis and its last
// LEGEND_MAX_CHARACTERS - 1 characters, where the file's own name stands.
constexpr int LEGEND_MAX_CHARACTERS = 24;
constexpr int LEGEND_MARGIN = 4;   // pixels between the rectangle and the picture's top and right edges
constexpr int LEGEND_PADDING = 4;  // pixels between the frame and the names

// Where the legend stands on the View's picture for the function sources of
// now: empty unless there are two or more.
PixelBox legend_rectangle(const View& v);

// Draws the legend over whatever is in its rectangle, when there is one.
void draw_legend(const View& v, Display& d);
