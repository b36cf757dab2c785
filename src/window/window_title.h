// The window's title: the read-out of the View and of the point under the
// pointer, stored for Xlib both as UTF-8 and as the plain text older tools read.
#pragma once

#include "window/sdl_state.h"

// Shows text as the title, unless it is the title shown already.
void show_title_text(const char* text);

// The view's read-out, with the coordinates under the pointer when it is over
// the picture; none before the first redraw, while the dialogue sets the View.
void show_read_out();

// Follows the pointer from window coordinates to the raster pixel under it.
void track_pointer(int window_x, int window_y);
