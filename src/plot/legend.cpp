#include "plot/legend.h"

#include <cstdint>
#include <cstring>

#include "base/console_font.h"
#include "base/display.h"
#include "definition/function_source.h"
#include "plot/curve.h"
#include "plot/drawing.h"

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
    decode_character(at, bytes);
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
    decode_character(at, bytes);
    at += bytes;
  }
  return {reinterpret_cast<const char*>(at), true, LEGEND_MAX_CHARACTERS};
}

void frame_rectangle(const LegendRectangle& box, int colour) {
  add_line(colour, box.left, box.top, box.right, box.top);
  add_line(colour, box.right, box.top, box.right, box.bottom);
  add_line(colour, box.right, box.bottom, box.left, box.bottom);
  add_line(colour, box.left, box.bottom, box.left, box.top);
}

}  // namespace

// As wide as the longest label and as tall as the names, against the top
// right corner.
LegendRectangle legend_rectangle() {
  const int count = function_source_count();
  if (count < 2) return {false, 0, 0, 0, 0};
  int longest = 0;
  for (int source = 0; source < count; ++source) {
    const int length = name_shown(function_source_name(source)).characters;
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
  add_box(0, box.left, box.top, box.right, box.bottom);
  frame_rectangle(box, LEGEND_BORDER_COLOUR);
  const int left = box.left + 1 + LEGEND_PADDING;
  for (int source = 0; source < function_source_count(); ++source) {
    const LegendName name = name_shown(function_source_name(source));
    const int top = box.top + 1 + LEGEND_PADDING + source * CONSOLE_GLYPH_HEIGHT;
    const int length = static_cast<int>(std::strlen(name.shown));
    add_text(CURVE_COLOURS[source], TextFont::NAME, name.elided, left, top, name.shown, length);
  }
}
