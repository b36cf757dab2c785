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
  // The rows drawn in each column since the last clear, from drawn_top to
  // drawn_bottom (none when top > bottom), so that a clear of a picture that
  // is mostly black writes only those: while `drawn_known`, every pixel not
  // black lies in its column's span.
  std::vector<int> drawn_top = std::vector<int>(SCREEN_COLUMNS, SCREEN_ROWS);
  std::vector<int> drawn_bottom = std::vector<int>(SCREEN_COLUMNS, -1);
  bool drawn_known = true;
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
// Says that pixels were written other than through the functions below: the
// next clear sets every pixel.
inline void mark_raster_written(Display& d) { d.drawn_known = false; }
// Notes that rows top to bottom of column x are drawn in (for the writers that
// write pixels themselves inside a rectangle they have filled).
inline void note_drawn(Display& d, int x, int top, int bottom) {
  if (top < d.drawn_top[static_cast<size_t>(x)]) d.drawn_top[static_cast<size_t>(x)] = top;
  if (bottom > d.drawn_bottom[static_cast<size_t>(x)]) d.drawn_bottom[static_cast<size_t>(x)] = bottom;
}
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
// Sets a glyph's pixels in colour, each a scale x scale block, with the
// cell's top left corner at (left, top), clipped to the raster; the other
// pixels are left as they are. The glyph is 8 pixels wide and `height` rows
// from the top, the most significant bit of a row its leftmost pixel. The one
// painter of text: the numbers', the legend's and the questions'.
void paint_glyph(Display& d, const uint8_t* glyph, int height, int scale, int left, int top, uint8_t colour);
