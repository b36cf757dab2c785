// Test helper: a region of the raster as text, one line per row and one
// character per pixel ('.' for colour 0, else the colour as a hex digit), so
// a picture and its expectation sit side by side.
#pragma once

#include <string>

#include "base/display.h"

inline std::string raster_picture(int left, int top, int width, int height) {
  std::string text;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const int colour = raster_row(display, y)[x];
      text += colour == 0 ? '.' : "0123456789abcdef"[colour & 15];
    }
    text += '\n';
  }
  return text;
}

// The rows of column x that are not colour 0, as a list "r1 r2 ...".
inline std::string lit_rows(int x) {
  std::string rows;
  for (int y = 0; y < SCREEN_ROWS; ++y)
    if (raster_row(display, y)[x] != 0) rows += (rows.empty() ? "" : " ") + std::to_string(y);
  return rows;
}
