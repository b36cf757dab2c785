#include "plot/legend.h"

#include <cstdint>
#include <cstring>

#include "base/console_font.h"
#include "base/display.h"
#include "definition/function_source.h"
#include "plot/curve.h"

namespace {

// The glyphs one name shows in the legend.
struct LegendLabel {
  const uint8_t* glyphs[LEGEND_MAX_CHARACTERS];
  int length;
};

constexpr unsigned NOT_A_CHARACTER = ~0u;

// The code point of the UTF-8 character that text starts with, and its byte
// count; NOT_A_CHARACTER with a count of 1 for a byte that starts none (an
// overlong form, a surrogate, a sequence cut short by the end of the text).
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

// A character's glyph: the font's for Latin-1 characters, the box for others.
const uint8_t* glyph_of(unsigned code) { return code <= 0xFF ? CONSOLE_FONT[code] : CONSOLE_BOX_GLYPH; }

int character_count(const char* name) {
  int count = 0;
  for (const auto* at = reinterpret_cast<const unsigned char*>(name); *at != '\0'; ++count) {
    int bytes = 0;
    decode_character(at, bytes);
    at += bytes;
  }
  return count;
}

// The name read as UTF-8, as glyphs; a name of more than LEGEND_MAX_CHARACTERS
// characters keeps its end after an ellipsis.
LegendLabel label_of(const char* name) {
  LegendLabel label{{}, 0};
  const int count = character_count(name);
  int skip = 0;
  if (count > LEGEND_MAX_CHARACTERS) {
    label.glyphs[label.length++] = CONSOLE_ELLIPSIS_GLYPH;
    skip = count - (LEGEND_MAX_CHARACTERS - 1);
  }
  for (const auto* at = reinterpret_cast<const unsigned char*>(name); *at != '\0'; --skip) {
    int bytes = 0;
    const unsigned code = decode_character(at, bytes);
    at += bytes;
    if (skip <= 0) label.glyphs[label.length++] = glyph_of(code);
  }
  return label;
}

// Sets the glyph's pixels with its top left corner at (left, top), leaving the others.
void draw_glyph(int left, int top, const uint8_t* glyph, uint8_t colour) {
  for (int y = 0; y < CONSOLE_GLYPH_HEIGHT; ++y)
    for (int x = 0; x < CONSOLE_GLYPH_WIDTH; ++x)
      if ((glyph[y] & (0x80u >> x)) != 0) display.pixels[top + y][left + x] = colour;
}

void fill_rectangle(const LegendRectangle& box, uint8_t colour) {
  for (int y = box.top; y <= box.bottom; ++y)
    std::memset(&display.pixels[y][box.left], colour, static_cast<size_t>(box.right - box.left + 1));
}

void frame_rectangle(const LegendRectangle& box, int colour) {
  set_colour(colour);
  move_to(box.left, box.top);
  line_to(box.right, box.top);
  line_to(box.right, box.bottom);
  line_to(box.left, box.bottom);
  line_to(box.left, box.top);
}

}  // namespace

// As wide as the longest label and as tall as the names, against the top
// right corner.
LegendRectangle legend_rectangle() {
  const int count = function_source_count();
  if (count < 2) return {false, 0, 0, 0, 0};
  int longest = 0;
  for (int source = 0; source < count; ++source) {
    const int length = label_of(function_source_name(source)).length;
    if (length > longest) longest = length;
  }
  const int inset = 2 * (1 + LEGEND_PADDING);
  const int right = SCREEN_COLUMNS - 1 - LEGEND_MARGIN;
  const int bottom = LEGEND_MARGIN + inset + count * CONSOLE_GLYPH_HEIGHT - 1;
  return {true, right - (inset + longest * CONSOLE_GLYPH_WIDTH) + 1, LEGEND_MARGIN, right, bottom};
}

void draw_legend() {
  const LegendRectangle box = legend_rectangle();
  if (!box.shown) return;
  fill_rectangle(box, 0);
  frame_rectangle(box, LEGEND_BORDER_COLOUR);
  const int left = box.left + 1 + LEGEND_PADDING;
  for (int source = 0; source < function_source_count(); ++source) {
    const LegendLabel label = label_of(function_source_name(source));
    const int top = box.top + 1 + LEGEND_PADDING + source * CONSOLE_GLYPH_HEIGHT;
    for (int k = 0; k < label.length; ++k)
      draw_glyph(left + k * CONSOLE_GLYPH_WIDTH, top, label.glyphs[k], static_cast<uint8_t>(CURVE_COLOURS[source]));
  }
}
