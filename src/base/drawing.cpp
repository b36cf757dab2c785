#include "base/drawing.h"

#include <cstddef>

#include "base/console_font.h"
#include "base/display.h"
#include "base/label_font.h"
#include "base/utf8.h"

namespace {

// Texts a picture of width x height pixels has room for: numbers stand at
// least 8 pixels apart along each axis, and the legend has a name a function.
size_t most_texts(int width, int height) { return static_cast<size_t>(width + height) / 8 + 2 * DRAWING_CURVE_FILES; }

// The most items such a picture has: a run of every function takes at least
// two columns but its last, the grid a line a column and a row, and each text
// a box and a mark with it.
size_t most_items(int width, int height) {
  const size_t curves = static_cast<size_t>(DRAWING_CURVE_FILES) * static_cast<size_t>(width / 2 + 1);
  return curves + static_cast<size_t>(width + height) + 3 * most_texts(width, height) + DRAWING_RINGS + 8;
}

// The longest text: a number's, or a name's 24 characters of up to 4 bytes.
constexpr size_t LONGEST_TEXT = 100;

void reserve(Drawing& drawing) {
  drawing.items.reserve(most_items(drawing.width, drawing.height));
  drawing.points.reserve(static_cast<size_t>(DRAWING_CURVE_FILES) * static_cast<size_t>(drawing.width));
  drawing.characters.reserve(LONGEST_TEXT * most_texts(drawing.width, drawing.height));
}

DrawingItem& add_item(Drawing& drawing, DrawingKind kind, int colour) {
  DrawingItem item{};
  item.kind = kind;
  item.colour = static_cast<uint8_t>(colour);
  drawing.items.push_back(item);
  return drawing.items.back();
}

// ---- The raster writer: each item as pixels --------------------------------

// A name's character's glyph: the font's for Latin-1 characters, the box
// for others and for bytes that are no character.
const uint8_t* name_glyph(unsigned code) { return code <= 0xFF ? CONSOLE_FONT[code] : CONSOLE_BOX_GLYPH; }

void paint_text(Display& d, const DrawingItem& item) {
  const auto* text = reinterpret_cast<const unsigned char*>(&d.drawing.characters[static_cast<size_t>(item.first)]);
  const int scale = item.scale, advance = 8 * scale;
  int left = item.left;
  if (item.font == TextFont::NUMBER) {
    for (int k = 0; k < item.count; ++k, left += advance)
      paint_glyph(d, LABEL_FONT[text[k]], LABEL_GLYPH_HEIGHT, scale, left, item.top, item.colour);
    return;
  }
  if (item.elided) {
    paint_glyph(d, CONSOLE_ELLIPSIS_GLYPH, CONSOLE_GLYPH_HEIGHT, scale, left, item.top, item.colour);
    left += advance;
  }
  for (int k = 0; k < item.count; left += advance) {
    int bytes = 0;
    const unsigned code = decode_utf8(text + k, bytes);
    paint_glyph(d, name_glyph(code), CONSOLE_GLYPH_HEIGHT, scale, left, item.top, item.colour);
    k += bytes;
  }
}

// The ring's pixels, one octant's found by the midpoint rule and mirrored
// into all eight.
void paint_ring(Display& d, const DrawingItem& item) {
  const auto colour = item.colour;
  const auto plot = [&](int dx, int dy) {
    for (const int sx : {-1, 1})
      for (const int sy : {-1, 1}) {
        fill_rectangle(d, item.left + sx * dx, item.top + sy * dy, item.left + sx * dx, item.top + sy * dy, colour);
        fill_rectangle(d, item.left + sx * dy, item.top + sy * dx, item.left + sx * dy, item.top + sy * dx, colour);
      }
  };
  int x = 0, y = item.right, error = 1 - item.right;
  while (x <= y) {
    plot(x, y);
    ++x;
    if (error < 0) {
      error += 2 * x + 1;
    } else {
      --y;
      error += 2 * (x - y) + 1;
    }
  }
}

}  // namespace

void begin_drawing(Display& d) {
  Drawing& drawing = d.drawing;
  drawing.width = d.width;
  drawing.height = d.height;
  drawing.items.clear();
  drawing.points.clear();
  drawing.characters.clear();
  reserve(drawing);
}

void begin_curve(Display& d, int colour) {
  DrawingItem& item = add_item(d.drawing, DrawingKind::CURVE, colour);
  item.first = static_cast<int>(d.drawing.points.size());
  set_colour(d, colour);
}

// The first point of a curve is plotted alone; every further one is joined
// to the one before it, however far apart their rows are.
void add_curve_point(Display& d, CurvePoint point) {
  DrawingItem& item = d.drawing.items.back();
  if (item.count == 0) move_to(d, point.column, point.row);
  ++item.count;
  d.drawing.points.push_back(point);
  line_to(d, point.column, point.row);
}

void add_line(Display& d, int colour, int left, int top, int right, int bottom) {
  DrawingItem& item = add_item(d.drawing, DrawingKind::LINE, colour);
  item.left = left;
  item.top = top;
  item.right = right;
  item.bottom = bottom;
  set_colour(d, colour);
  move_to(d, left, top);
  line_to(d, right, bottom);
}

void add_box(Display& d, int colour, int left, int top, int right, int bottom) {
  DrawingItem& item = add_item(d.drawing, DrawingKind::BOX, colour);
  item.left = left;
  item.top = top;
  item.right = right;
  item.bottom = bottom;
  fill_rectangle(d, left, top, right, bottom, static_cast<uint8_t>(colour));
}

// The characters are kept with a terminating NUL, so that reading a UTF-8
// sequence cut short stops at it.
void add_text(Display& d, int colour, TextFont font, int scale, bool elided, int left, int top, const char* text,
              int length) {
  DrawingItem& item = add_item(d.drawing, DrawingKind::TEXT, colour);
  item.font = font;
  item.scale = static_cast<uint8_t>(scale);
  item.elided = elided;
  item.first = static_cast<int>(d.drawing.characters.size());
  item.count = length;
  item.left = left;
  item.top = top;
  d.drawing.characters.insert(d.drawing.characters.end(), text, text + length);
  d.drawing.characters.push_back('\0');
  paint_text(d, item);
}

void add_ring(Display& d, int colour, int column, int row, int radius) {
  DrawingItem& item = add_item(d.drawing, DrawingKind::RING, colour);
  item.left = column;
  item.top = row;
  item.right = radius;
  paint_ring(d, item);
}
