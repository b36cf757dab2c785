#include "plot/labels.h"

#include <cmath>
#include <cstring>

#include "base/display.h"
#include "base/label_font.h"
#include "plot/grid.h"
#include "plot/label_placement.h"
#include "plot/label_ticks.h"

LabelLayout label_layout;

namespace {

void lay_out_axis(const Axis& axis, AxisLabels& labels) {
  labels.count = 0;
  choose_offset(axis, labels);
  choose_ticks(axis, labels);
}

// Finite bounds in order, finite nonzero scales and finite positive spacings.
bool can_be_drawn(const View& v) {
  const bool bounds = std::isfinite(v.mX) && std::isfinite(v.MX) && std::isfinite(v.mY) && std::isfinite(v.MY) &&
                      v.MX > v.mX && v.MY > v.mY;
  const bool scales = std::isfinite(v.xscale) && v.xscale != 0 && std::isfinite(v.yscale) && v.yscale != 0;
  return bounds && scales && std::isfinite(v.GX) && v.GX > 0 && std::isfinite(v.GY) && v.GY > 0;
}

bool same_view(const View& a, const View& b) {
  return a.mX == b.mX && a.MX == b.MX && a.mY == b.mY && a.MY == b.MY && a.xscale == b.xscale && a.yscale == b.yscale &&
         a.grid_on == b.grid_on && a.GX == b.GX && a.GY == b.GY;
}

bool same_legend(const LegendRectangle& a, const LegendRectangle& b) {
  return a.shown == b.shown && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- Drawing ---------------------------------------------------------------

void fill_box(const PixelBox box, uint8_t colour) {
  const auto width = static_cast<size_t>(box.right - box.left + 1);
  for (int y = box.top; y <= box.bottom; ++y) std::memset(&display.pixels[y][box.left], colour, width);
}

// The eight pixels of a glyph row of each bit pattern: LABEL_COLOUR where a
// bit is set, black elsewhere.
constexpr struct GlyphRows {
  uint8_t of[256][LABEL_GLYPH_WIDTH] = {};
  constexpr GlyphRows() {
    for (int bits = 0; bits < 256; ++bits)
      for (int x = 0; x < LABEL_GLYPH_WIDTH; ++x)
        of[bits][x] = (bits & (0x80 >> x)) != 0 ? static_cast<uint8_t>(LABEL_COLOUR) : 0;
  }
} GLYPH_ROWS;

// Writes the glyph's cell with its top left corner at (left, top), a row at
// a time: the cell lies in the label's box, which is black already.
void draw_glyph(const uint8_t* glyph, int left, int top) {
  for (int y = 0; y < LABEL_GLYPH_HEIGHT; ++y)
    std::memcpy(&display.pixels[top + y][left], GLYPH_ROWS.of[glyph[y]], LABEL_GLYPH_WIDTH);
}

// The black margin first, then the glyphs' set pixels.
void draw_label(const Label& label) {
  if (!label.shown) return;
  const PixelBox box = label.box;
  fill_box({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, 0);
  char text[LABEL_TEXT_SIZE];
  std::memcpy(text, label.text, sizeof text);
  for (int k = 0; k < LABEL_TEXT_SIZE && text[k] != '\0'; ++k)
    draw_glyph(LABEL_FONT[static_cast<unsigned char>(text[k])], box.left + k * LABEL_GLYPH_WIDTH, box.top);
}

// Short marks across the axis (or the edge) at every tick, in the axis's colour.
void draw_marks(const AxisLabels& axis, bool is_x) {
  if (axis.mark_hi < axis.mark_lo) return;
  set_colour(is_x ? X_AXIS_COLOUR : Y_AXIS_COLOUR);
  for (int i = 0; i < axis.count; ++i) {
    const int p = axis.labels[i].tick;
    move_to(is_x ? p : axis.mark_lo, is_x ? axis.mark_lo : p);
    line_to(is_x ? p : axis.mark_hi, is_x ? axis.mark_hi : p);
  }
}

void draw_axis_labels(const AxisLabels& axis) {
  for (int i = 0; i < axis.count; ++i) draw_label(axis.labels[i]);
  if (axis.has_offset) draw_label(axis.offset_label);
}

}  // namespace

// A View that cannot be drawn gets no labels; one that can is laid out axis
// by axis, then the two are placed on the picture around the legend.
const LabelLayout& lay_out_labels() {
  const LegendRectangle legend = legend_rectangle();
  LabelLayout& layout = label_layout;
  if (layout.laid_out && same_view(layout.for_view, view) && same_legend(layout.for_legend, legend)) return layout;
  layout.laid_out = true;
  layout.for_view = view;
  layout.for_legend = legend;
  layout.x.count = layout.y.count = 0;
  layout.x.has_offset = layout.y.has_offset = false;
  layout.x.mark_lo = layout.y.mark_lo = 0;
  layout.x.mark_hi = layout.y.mark_hi = -1;
  if (!can_be_drawn(view)) return layout;
  lay_out_axis(x_axis(view), layout.x);
  lay_out_axis(y_axis(view), layout.y);
  place_labels(view, layout, legend);
  return layout;
}

void draw_labels() {
  const LabelLayout& layout = lay_out_labels();
  draw_marks(layout.x, true);
  draw_marks(layout.y, false);
  draw_axis_labels(layout.x);
  draw_axis_labels(layout.y);
}

void reset_labels() { label_layout.laid_out = false; }
