#include "base/display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Display display;

namespace {

void forget_drawn(Display& d) {
  std::fill(d.drawn_top.begin(), d.drawn_top.end(), d.height);
  std::fill(d.drawn_bottom.begin(), d.drawn_bottom.end(), -1);
  d.drawn_known = true;
}

// A clear column by column costs about as much as this many pixels set row
// by row, for each pixel it writes.
constexpr size_t COLUMN_CLEAR_COST = 16;

}  // namespace

void size_display(Display& d, PictureSize size) {
  if (d.width == size.width && d.height == size.height) return;
  d.width = size.width;
  d.height = size.height;
  d.pixels.assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0);
  d.drawn_top.assign(static_cast<size_t>(size.width), size.height);
  d.drawn_bottom.assign(static_cast<size_t>(size.width), -1);
  d.drawn_known = true;
}

// A picture with few pixels drawn (a curve over black) is cleared by its
// columns' spans; one with many (the grid's rows cross every column) row by
// row, as one block.
void clear_screen(Display& d) {
  size_t drawn = 0;
  for (int x = 0; d.drawn_known && x < d.width; ++x) {
    const int top = d.drawn_top[static_cast<size_t>(x)], bottom = d.drawn_bottom[static_cast<size_t>(x)];
    if (bottom >= top) drawn += static_cast<size_t>(bottom - top + 1);
  }
  if (!d.drawn_known || drawn * COLUMN_CLEAR_COST > d.pixels.size()) {
    std::memset(d.pixels.data(), 0, d.pixels.size());
  } else {
    for (int x = 0; x < d.width; ++x)
      for (int y = d.drawn_top[static_cast<size_t>(x)]; y <= d.drawn_bottom[static_cast<size_t>(x)]; ++y)
        raster_row(d, y)[x] = 0;
  }
  forget_drawn(d);
}

void set_colour(Display& d, int index) { d.colour = index; }

void move_to(Display& d, int x, int y) {
  d.x = x;
  d.y = y;
}

namespace {

void plot_pixel(Display& d, int x, int y) {
  if (x < 0 || x >= d.width || y < 0 || y >= d.height) return;
  raster_row(d, y)[x] = static_cast<uint8_t>(d.colour);
  note_drawn(d, x, y, y);
}

}  // namespace

// Bresenham's line: every step moves one pixel along the longer axis, so both
// end pixels are drawn and a line of length zero plots one pixel.
void line_to(Display& d, int x, int y) {
  int x0 = d.x, y0 = d.y;
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int step_x = x0 < x ? 1 : -1, step_y = y0 < y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot_pixel(d, x0, y0);
    if (x0 == x && y0 == y) break;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x0 += step_x;
    }
    if (doubled <= dx) {
      error += dx;
      y0 += step_y;
    }
  }
  move_to(d, x, y);
}

void paint_glyph(Display& d, const uint8_t* glyph, int height, int scale, int left, int top, uint8_t colour) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x)
      if ((glyph[y] & (0x80u >> x)) != 0)
        fill_rectangle(d, left + x * scale, top + y * scale, left + x * scale + scale - 1, top + y * scale + scale - 1,
                       colour);
}

void fill_rectangle(Display& d, int left, int top, int right, int bottom, uint8_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, d.width - 1);
  bottom = std::min(bottom, d.height - 1);
  if (right < left || bottom < top) return;
  for (int x = left; x <= right; ++x) note_drawn(d, x, top, bottom);
  for (int y = top; y <= bottom; ++y)
    std::memset(raster_row(d, y) + left, colour, static_cast<size_t>(right - left + 1));
}
