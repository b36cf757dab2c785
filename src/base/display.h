// The raster of 16 colour indices that everything is drawn on, of the
// picture's size, with its current colour and point. The window only shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/drawing.h"
#include "base/view.h"

// The default picture's columns and rows.
constexpr int SCREEN_COLUMNS = DEFAULT_WIDTH;
constexpr int SCREEN_ROWS = DEFAULT_HEIGHT;

struct Display {
  int width = SCREEN_COLUMNS, height = SCREEN_ROWS;
  // Colour index of each pixel, row by row: width * height of them.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(SCREEN_COLUMNS) * SCREEN_ROWS);
  int colour = 0;    // current drawing colour
  int x = 0, y = 0;  // current point
  Drawing drawing;   // what the last redraw drew on it, item by item
};

// The program's raster.
extern Display display;

// The pixels of row y.
inline uint8_t* raster_row(Display& d, int y) {
  return d.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(d.width);
}
inline const uint8_t* raster_row(const Display& d, int y) {
  return d.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(d.width);
}

// Gives the raster the size, all pixels colour 0 when it changes; the memory
// is allocated only then.
void size_display(Display& d, PictureSize size);
// Sets every pixel to colour 0.
void clear_screen(Display& d);
// Makes index the current drawing colour.
void set_colour(Display& d, int index);
// Makes (x, y) the current point; draws nothing.
void move_to(Display& d, int x, int y);
// Draws from the current point to (x, y), both end pixels included, clipped
// to the raster; (x, y) becomes the current point.
void line_to(Display& d, int x, int y);
// Fills the rectangle from (left, top) to (right, bottom), both included,
// clipped to the raster.
void fill_rectangle(Display& d, int left, int top, int right, int bottom, uint8_t colour);
