#include "plot/labels.h"

#include <cstring>

#include "base/label_font.h"
#include "plot/grid.h"
#include "plot/label_placement.h"
#include "plot/label_ticks.h"

namespace {

void lay_out_axis(const Axis& axis, AxisLabels& labels) {
  labels.count = 0;
  choose_offset(axis, labels);
  choose_ticks(axis, labels);
}

// What the layout depends on: the frame and the grid.
bool same_view(const View& a, const View& b) {
  return same_frame(a, b) && a.grid_on == b.grid_on && a.GX == b.GX && a.GY == b.GY;
}

// ---- Drawing ---------------------------------------------------------------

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

// Writes the glyph's cell, each font pixel a k x k block, with its top left
// corner at (left, top), a pixel row at a time: the cell lies in the label's
// box, which is black already and on the raster.
void draw_glyph(Display& d, const uint8_t* glyph, int left, int top, int k) {
  for (int y = 0; y < LABEL_GLYPH_HEIGHT * k; ++y) {
    const uint8_t* pattern = GLYPH_ROWS.of[glyph[y / k]];
    uint8_t* row = raster_row(d, top + y) + left;
    if (k == 1) {
      std::memcpy(row, pattern, LABEL_GLYPH_WIDTH);
      continue;
    }
    for (int x = 0; x < LABEL_GLYPH_WIDTH; ++x) std::memset(row + x * k, pattern[x], static_cast<size_t>(k));
  }
}

// Whether the box and its black margin of k pixels lie on the raster.
bool on_raster(const Display& d, const PixelBox& box, int k) {
  return box.left - k >= 0 && box.top - k >= 0 && box.right + k < d.width && box.bottom + k < d.height;
}

// The black margin first, then the glyphs' set pixels.
void draw_label(Display& d, const Label& label, int k) {
  if (!label.shown) return;
  const PixelBox box = label.box;
  if (!on_raster(d, box, k)) return;
  fill_rectangle(d, box.left - k, box.top - k, box.right + k, box.bottom + k, 0);
  char text[LABEL_TEXT_SIZE];
  std::memcpy(text, label.text, sizeof text);
  for (int i = 0; i < LABEL_TEXT_SIZE && text[i] != '\0'; ++i)
    draw_glyph(d, LABEL_FONT[static_cast<unsigned char>(text[i])], box.left + i * LABEL_GLYPH_WIDTH * k, box.top, k);
}

// Short marks across the axis (or the edge) at every tick, in the axis's colour.
void draw_marks(Display& d, const AxisLabels& axis, bool is_x) {
  if (axis.mark_hi < axis.mark_lo) return;
  set_colour(d, is_x ? X_AXIS_COLOUR : Y_AXIS_COLOUR);
  for (int i = 0; i < axis.count; ++i) {
    const int p = axis.labels[i].tick;
    move_to(d, is_x ? p : axis.mark_lo, is_x ? axis.mark_lo : p);
    line_to(d, is_x ? p : axis.mark_hi, is_x ? axis.mark_hi : p);
  }
}

void draw_axis_labels(Display& d, const AxisLabels& axis, int k) {
  for (int i = 0; i < axis.count; ++i) draw_label(d, axis.labels[i], k);
  if (axis.has_offset) draw_label(d, axis.offset_label, k);
}

// The layout last worked out: the module's state.
LabelLayout layout;

}  // namespace

// A View that cannot be drawn gets no labels; one that can is laid out axis
// by axis, then the two are placed on the picture around the legend.
const LabelLayout& lay_out_labels(const View& view) {
  const PixelBox legend = legend_rectangle(view);
  if (layout.laid_out && same_view(layout.for_view, view) && layout.for_legend == legend) return layout;
  layout.laid_out = true;
  layout.for_view = view;
  layout.for_legend = legend;
  layout.x.count = layout.y.count = 0;
  layout.x.has_offset = layout.y.has_offset = false;
  layout.x.mark_lo = layout.y.mark_lo = 0;
  layout.x.mark_hi = layout.y.mark_hi = -1;
  if (!view_is_usable(view)) return layout;
  lay_out_axis(x_axis(view), layout.x);
  lay_out_axis(y_axis(view), layout.y);
  place_labels(view, layout, legend);
  return layout;
}

void draw_labels(const View& view, Display& d) {
  const LabelLayout& laid_out = lay_out_labels(view);
  const int k = text_scale(view);
  draw_marks(d, laid_out.x, true);
  draw_marks(d, laid_out.y, false);
  draw_axis_labels(d, laid_out.x, k);
  draw_axis_labels(d, laid_out.y, k);
}

void reset_labels() { layout.laid_out = false; }
