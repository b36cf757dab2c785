// What one redraw draws, in the order it draws it: the curves' runs of
// samples, the grid's, axes' and tick marks' lines, the boxes filled behind
// the numbers and the legend and its frame, and their texts. The raster
// keeps the drawing it shows, and each item is painted on it as it is added
// (this is the raster writer); the SVG and PDF writers turn the same list
// into vectors at the same places.
#pragma once

#include <cstdint>
#include <vector>

enum class DrawingKind : uint8_t {
  CURVE,  // a polyline through the points [first, first + count)
  LINE,   // a line from pixel (left, top) to pixel (right, bottom), both included
  BOX,    // the pixels from (left, top) to (right, bottom), both included, filled
  TEXT,   // the characters [first, first + count) with the top left of their first cell at (left, top)
  RING,   // a circle of radius `right` pixels round the centre of pixel (left, top)
};

// The font a text is drawn in: its cells are 8 pixels wide.
enum class TextFont : uint8_t {
  NUMBER,  // the numbers on the axes: 8x8 cells, bytes read as Latin-1
  NAME,    // the legend's names: 8x16 cells, read as UTF-8
};

// How the vector pictures write a text: in this monospace face at the size
// whose characters advance 8 pixels, a cell's width (DejaVu Sans Mono's
// advance is 1233/2048 of its size), with the baseline where the raster
// font's stands: below the digits of an 8x8 cell (centred on them, as the
// face's digits are taller) and below the capitals of an 8x16 one.
constexpr const char* TEXT_FACE = "DejaVu Sans Mono";
constexpr double TEXT_SIZE = 8 * 2048.0 / 1233;
constexpr double NUMBER_BASELINE = 8.34;
constexpr double NAME_BASELINE = 12;

// One sample of a curve: its column, its row rounded half up (the pixel the
// raster lights) and the row before rounding (where a vector passes).
struct CurvePoint {
  int16_t column;
  int16_t row;
  double real_row;
};

struct DrawingItem {
  DrawingKind kind;
  uint8_t colour;  // a palette index
  TextFont font;   // TEXT only
  bool elided;     // TEXT only: an ellipsis stands before the characters
  uint8_t scale;   // TEXT only: each font pixel is a scale x scale block
  int first, count;
  int left, top, right, bottom;
};

// The functions whose curves a drawing keeps room for; one of more
// functions allocates more.
constexpr int DRAWING_CURVE_FILES = 8;

// The rings a drawing keeps room for: the most points of interest marked.
constexpr int DRAWING_RINGS = 1000;

// The drawing of the picture on a raster. Its lists keep their room from one
// redraw to the next, so a redraw of an unchanged picture allocates nothing.
struct Drawing {
  int width = 0, height = 0;  // the picture's size in pixels
  std::vector<DrawingItem> items;
  std::vector<CurvePoint> points;
  std::vector<char> characters;
};

struct Display;

// Empties the raster's drawing for a picture of its size, with room for the
// most items such a picture has (allocated only when there is not room yet).
void begin_drawing(Display& d);

// Starts a curve in colour; the points added next belong to it.
void begin_curve(Display& d, int colour);
// Adds a point to the curve begun last and joins it to the one before.
void add_curve_point(Display& d, CurvePoint point);

// A line, a filled box (clipped to the raster) and a text, each painted as
// it is added. A text's cells are 8 x 8 (NUMBER) or 8 x 16 (NAME) font
// pixels, each scale x scale raster pixels.
void add_line(Display& d, int colour, int left, int top, int right, int bottom);
void add_box(Display& d, int colour, int left, int top, int right, int bottom);
void add_text(Display& d, int colour, TextFont font, int scale, bool elided, int left, int top, const char* text,
              int length);

// A ring of radius pixels centred on pixel (column, row): the pixels of a
// digital circle (the midpoint rule), clipped to the raster.
void add_ring(Display& d, int colour, int column, int row, int radius);
