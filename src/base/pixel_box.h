// A rectangle of raster pixels, both corners included: the box a right drag
// holds, the legend's place, a label's glyph cells. Empty when right < left.
#pragma once

struct PixelBox {
  int left, top, right, bottom;
};

// The box of no pixels.
constexpr PixelBox NO_PIXELS{0, 0, -1, -1};

constexpr bool is_empty(const PixelBox& box) { return box.right < box.left; }

constexpr bool operator==(const PixelBox& a, const PixelBox& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether pixel (x, y) lies in the box.
constexpr bool contains(const PixelBox& box, int x, int y) {
  return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}
