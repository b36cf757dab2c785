#include "plot/drawing.h"

#include <cstddef>
#include <cstring>

#include "base/console_font.h"
#include "base/display.h"
#include "base/label_font.h"
#include "definition/function_source.h"
#include "plot/labels.h"
#include "plot/legend.h"

Drawing drawing;

namespace {

// The most items of each kind a picture of width x height pixels has: a run
// of every function takes at least two columns but its last, the grid a line
// a column and a row, each axis its labels, tick marks and offset, and the
// legend its box, frame and names.
size_t most_items(int width, int height) {
  const size_t curves = static_cast<size_t>(MAX_FUNCTION_FILES) * static_cast<size_t>(width / 2 + 1);
  const size_t grid = static_cast<size_t>(width + height);
  const size_t numbers = 2 * (3 * static_cast<size_t>(MAX_AXIS_LABELS) + 2);
  const size_t legend = 5 + MAX_FUNCTION_FILES;
  return curves + grid + numbers + legend;
}

size_t most_characters() {
  const size_t numbers = 2 * (static_cast<size_t>(MAX_AXIS_LABELS) + 1) * LABEL_TEXT_SIZE;
  return numbers + MAX_FUNCTION_FILES * (4 * static_cast<size_t>(LEGEND_MAX_CHARACTERS) + 1);
}

void reserve(int width, int height) {
  drawing.items.reserve(most_items(width, height));
  drawing.points.reserve(static_cast<size_t>(MAX_FUNCTION_FILES) * static_cast<size_t>(width));
  drawing.characters.reserve(most_characters());
}

DrawingItem& add_item(DrawingKind kind, int colour) {
  DrawingItem item{};
  item.kind = kind;
  item.colour = static_cast<uint8_t>(colour);
  drawing.items.push_back(item);
  return drawing.items.back();
}

// ---- The raster writer: each item as pixels --------------------------------

// Sets the glyph's pixels in colour with its top left corner at (left, top),
// leaving the others: the cell lies in a box filled already.
void paint_glyph(const uint8_t* glyph, int height, int left, int top, uint8_t colour) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x)
      if ((glyph[y] & (0x80u >> x)) != 0) display.pixels[top + y][left + x] = colour;
}

// A name's character's glyph: the font's for Latin-1 characters, the box
// for others and for bytes that are no character.
const uint8_t* name_glyph(unsigned code) { return code <= 0xFF ? CONSOLE_FONT[code] : CONSOLE_BOX_GLYPH; }

void paint_text(const DrawingItem& item) {
  const auto* text = reinterpret_cast<const unsigned char*>(&drawing.characters[static_cast<size_t>(item.first)]);
  int left = item.left;
  if (item.font == TextFont::NUMBER) {
    for (int k = 0; k < item.count; ++k, left += LABEL_GLYPH_WIDTH)
      paint_glyph(LABEL_FONT[text[k]], LABEL_GLYPH_HEIGHT, left, item.top, item.colour);
    return;
  }
  if (item.elided) {
    paint_glyph(CONSOLE_ELLIPSIS_GLYPH, CONSOLE_GLYPH_HEIGHT, left, item.top, item.colour);
    left += CONSOLE_GLYPH_WIDTH;
  }
  for (int k = 0; k < item.count; left += CONSOLE_GLYPH_WIDTH) {
    int bytes = 0;
    const unsigned code = decode_character(text + k, bytes);
    paint_glyph(name_glyph(code), CONSOLE_GLYPH_HEIGHT, left, item.top, item.colour);
    k += bytes;
  }
}

void paint_box(const DrawingItem& item) {
  const auto width = static_cast<size_t>(item.right - item.left + 1);
  for (int y = item.top; y <= item.bottom; ++y) std::memset(&display.pixels[y][item.left], item.colour, width);
}

}  // namespace

void begin_drawing(int width, int height) {
  drawing.width = width;
  drawing.height = height;
  drawing.items.clear();
  drawing.points.clear();
  drawing.characters.clear();
  reserve(width, height);
}

void begin_curve(int colour) {
  DrawingItem& item = add_item(DrawingKind::CURVE, colour);
  item.first = static_cast<int>(drawing.points.size());
  set_colour(colour);
}

// The first point of a curve is plotted alone; every further one is joined
// to the one before it, however far apart their rows are.
void add_curve_point(CurvePoint point) {
  DrawingItem& item = drawing.items.back();
  if (item.count == 0) move_to(point.column, point.row);
  ++item.count;
  drawing.points.push_back(point);
  line_to(point.column, point.row);
}

void add_line(int colour, int left, int top, int right, int bottom) {
  DrawingItem& item = add_item(DrawingKind::LINE, colour);
  item.left = left;
  item.top = top;
  item.right = right;
  item.bottom = bottom;
  set_colour(colour);
  move_to(left, top);
  line_to(right, bottom);
}

void add_box(int colour, int left, int top, int right, int bottom) {
  DrawingItem& item = add_item(DrawingKind::BOX, colour);
  item.left = left;
  item.top = top;
  item.right = right;
  item.bottom = bottom;
  paint_box(item);
}

// The characters are kept with a terminating NUL, so that reading a UTF-8
// sequence cut short stops at it.
void add_text(int colour, TextFont font, bool elided, int left, int top, const char* text, int length) {
  DrawingItem& item = add_item(DrawingKind::TEXT, colour);
  item.font = font;
  item.elided = elided;
  item.first = static_cast<int>(drawing.characters.size());
  item.count = length;
  item.left = left;
  item.top = top;
  drawing.characters.insert(drawing.characters.end(), text, text + length);
  drawing.characters.push_back('\0');
  paint_text(item);
}

unsigned decode_character(const unsigned char* text, int& bytes) {
  static constexpr unsigned LOWEST[] = {0, 0, 0x80, 0x800, 0x10000};
  bytes = 1;
  const unsigned lead = text[0];
  if (lead < 0x80) return lead;
  int count = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    count = 2;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    count = 3;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    count = 4;
  } else {
    return NOT_A_CHARACTER;
  }
  unsigned code = lead & (0x7Fu >> count);
  for (int k = 1; k < count; ++k) {
    if ((text[k] & 0xC0) != 0x80) return NOT_A_CHARACTER;
    code = code << 6 | (text[k] & 0x3Fu);
  }
  if (code < LOWEST[count] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return NOT_A_CHARACTER;
  bytes = count;
  return code;
}
