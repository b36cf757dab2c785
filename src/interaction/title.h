// The window title as a read-out of the view and grid, and of the plane
// coordinates under the mouse pointer.
#pragma once

#include <cstddef>

#include "interaction/view.h"

// "curvplot — x −10 … 10, y −7.5 … 7.5, grid 1 × 1 off"; truncated to fit out.
// A picture of several functions says how many: "curvplot — 3 functions, x …".
void format_view_title(const View& view, char* out, size_t size, int function_count = 1);

// The view title followed by the coordinates under pixel (px, py), e.g.
// "… — x = 1.25, y = −0.5".
void format_cursor_title(const View& view, int px, int py, char* out, size_t size, int function_count = 1);
