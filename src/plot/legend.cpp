#include "plot/legend.h"

#include <cstdint>
#include <cstring>

#include "base/console_font.h"
#include "base/display.h"
#include "base/drawing.h"
#include "base/utf8.h"
#include "definition/function_source.h"
#include "plot/curve.h"

namespace {

// What one name shows in the legend: the bytes from `shown` on, after an
// ellipsis when elided, `characters` glyphs in all.
struct LegendName {
  const char* shown;
  bool elided;
  int characters;
};

int character_count(const char* name) {
  int count = 0;
  for (const auto* at = reinterpret_cast<const unsigned char*>(name); *at != '\0'; ++count) {
    int bytes = 0;
    decode_utf8(at, bytes);
    at += bytes;
  }
  return count;
}

// The name read as UTF-8; a name of more than LEGEND_MAX_CHARACTERS
// characters keeps its end after an ellipsis.
LegendName name_shown(const char* name) {
  const int count = character_count(name);
  if (count <= LEGEND_MAX_CHARACTERS) return {name, false, count};
  const auto* at = reinterpret_cast<const unsigned char*>(name);
  for (int skip = count - (LEGEND_MAX_CHARACTERS - 1); skip > 0; --skip) {
    int bytes = 0;
    decode_utf8(at, bytes);
    at += bytes;
  }
  return {reinterpret_cast<const char*>(at), true, LEGEND_MAX_CHARACTERS};
}

// A frame k pixels wide just inside the rectangle.
void frame_rectangle(Display& d, const PixelBox& box, int k, int colour) {
  add_box(d, colour, box.left, box.top, box.right, box.top + k - 1);
  add_box(d, colour, box.left, box.bottom - k + 1, box.right, box.bottom);
  add_box(d, colour, box.left, box.top, box.left + k - 1, box.bottom);
  add_box(d, colour, box.right - k + 1, box.top, box.right, box.bottom);
}

}  // namespace

// As wide as the longest label and as tall as the names, against the top
// right corner.
PixelBox legend_rectangle(const View& v) {
  const int count = function_source_count();
  if (count < 2) return NO_PIXELS;
  int longest = 0;
  for (int source = 0; source < count; ++source) {
    const int length = name_shown(function_source_name(source)).characters;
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
  add_box(d, 0, box.left, box.top, box.right, box.bottom);
  frame_rectangle(d, box, k, LEGEND_BORDER_COLOUR);
  const int left = box.left + k * (1 + LEGEND_PADDING);
  for (int source = 0; source < function_source_count(); ++source) {
    const LegendName name = name_shown(function_source_name(source));
    const int top = box.top + k * (1 + LEGEND_PADDING) + source * k * CONSOLE_GLYPH_HEIGHT;
    const int length = static_cast<int>(std::strlen(name.shown));
    add_text(d, CURVE_COLOURS[source], TextFont::NAME, k, name.elided, left, top, name.shown, length);
  }
}
