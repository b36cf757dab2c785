#include "plot/legend.h"

#include <cstdint>
#include <cstring>

#include "base/console_font.h"
#include "base/display.h"
#include "base/utf8.h"
#include "definition/function_source.h"
#include "plot/curve.h"

namespace {

// The glyphs one name shows in the legend.
struct LegendLabel {
  const uint8_t* glyphs[LEGEND_MAX_CHARACTERS];
  int length;
};

// A character's glyph: the font's for Latin-1 characters, the box for others.
const uint8_t* glyph_of(unsigned code) { return code <= 0xFF ? CONSOLE_FONT[code] : CONSOLE_BOX_GLYPH; }

int character_count(const char* name) {
  int count = 0;
  for (const auto* at = reinterpret_cast<const unsigned char*>(name); *at != '\0'; ++count) {
    int bytes = 0;
    decode_utf8(at, bytes);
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
    const unsigned code = decode_utf8(at, bytes);
    at += bytes;
    if (skip <= 0) label.glyphs[label.length++] = glyph_of(code);
  }
  return label;
}

// Sets the glyph's pixels, each a k x k block, with its top left corner at
// (left, top), leaving the others.
void draw_glyph(Display& d, int left, int top, int k, const uint8_t* glyph, uint8_t colour) {
  for (int y = 0; y < CONSOLE_GLYPH_HEIGHT; ++y)
    for (int x = 0; x < CONSOLE_GLYPH_WIDTH; ++x)
      if ((glyph[y] & (0x80u >> x)) != 0)
        fill_rectangle(d, left + x * k, top + y * k, left + x * k + k - 1, top + y * k + k - 1, colour);
}

// A frame k pixels wide just inside the rectangle.
void frame_rectangle(Display& d, const PixelBox& box, int k, uint8_t colour) {
  fill_rectangle(d, box.left, box.top, box.right, box.top + k - 1, colour);
  fill_rectangle(d, box.left, box.bottom - k + 1, box.right, box.bottom, colour);
  fill_rectangle(d, box.left, box.top, box.left + k - 1, box.bottom, colour);
  fill_rectangle(d, box.right - k + 1, box.top, box.right, box.bottom, colour);
}

}  // namespace

// As wide as the longest label and as tall as the names, against the top
// right corner.
PixelBox legend_rectangle(const View& v) {
  const int count = function_source_count();
  if (count < 2) return NO_PIXELS;
  int longest = 0;
  for (int source = 0; source < count; ++source) {
    const int length = label_of(function_source_name(source)).length;
    if (length > longest) longest = length;
  }
  const int k = text_scale(v);
  const int inset = 2 * k * (1 + LEGEND_PADDING);
  const int right = v.width - 1 - k * LEGEND_MARGIN;
  const int top = k * LEGEND_MARGIN;
  const int bottom = top + inset + count * k * CONSOLE_GLYPH_HEIGHT - 1;
  return {right - (inset + longest * k * CONSOLE_GLYPH_WIDTH) + 1, top, right, bottom};
}

void draw_legend(const View& v, Display& d) {
  const PixelBox box = legend_rectangle(v);
  if (is_empty(box)) return;
  const int k = text_scale(v);
  fill_rectangle(d, box.left, box.top, box.right, box.bottom, 0);
  frame_rectangle(d, box, k, LEGEND_BORDER_COLOUR);
  const int left = box.left + k * (1 + LEGEND_PADDING);
  for (int source = 0; source < function_source_count(); ++source) {
    const LegendLabel label = label_of(function_source_name(source));
    const int top = box.top + k * (1 + LEGEND_PADDING) + source * k * CONSOLE_GLYPH_HEIGHT;
    for (int i = 0; i < label.length; ++i)
      draw_glyph(d, left + i * k * CONSOLE_GLYPH_WIDTH, top, k, label.glyphs[i],
                 static_cast<uint8_t>(CURVE_COLOURS[source]));
  }
}
