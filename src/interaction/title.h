// The window title as a read-out of the view and grid, of the plane
// coordinates under the mouse pointer, and of the functions' values there.
// Every number is in the shortest text that reads back as the same double:
// curvplot-check --at with the title's x answers the title's value.
#pragma once

#include <cstddef>

#include "definition/function_source.h"
#include "interaction/view.h"

// Room for the longest title: the view's six numbers and the pointer's two,
// then a value and piece number for each of MAX_FUNCTION_FILES functions:
// each number at most 24 characters, 2 of them minus signs of 3 bytes, each
// piece number at most 19 digits (about 840 bytes in all).
constexpr size_t TITLE_SIZE = 1024;

// "curvplot — x −10 … 10, y −7.5 … 7.5, grid 1 × 1 off"; truncated to fit out.
// A picture of several functions says how many: "curvplot — 3 functions, x …".
void format_view_title(const View& view, char* out, size_t size, int function_count = 1);

// The view title followed by the coordinates under pixel (px, py), e.g.
// "… — x = 1.25, y = −0.5", and, when readings are given (one per function),
// each function's value at the column: "… — f(1.25) = 1.5876 (piece 2)",
// "f(1.25) undefined" where no piece holds x; with several functions
// "f1(1.25) = 1.5876 (piece 2), f2 undefined, …".
void format_cursor_title(const View& view, int px, int py, char* out, size_t size, int function_count = 1,
                         const FunctionReading* readings = nullptr);

// The title for the pointer over pixel (px, py): format_cursor_title with
// every function source's reading at the x the curve samples column px at.
void format_pointer_title(const View& view, int px, int py, char* out, size_t size);

// The read-out the window's title and the page show: format_pointer_title
// while the pointer is over pixel (px, py) of the picture, otherwise the view
// title with every function source counted.
void format_read_out(const View& view, bool on_picture, int px, int py, char* out, size_t size);
