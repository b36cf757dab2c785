#include "plot/labels.h"

#include <cstring>

#include "base/display.h"
#include "base/drawing.h"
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

// Whether the box and its black margin of k pixels lie on the raster.
bool on_raster(const Display& d, const PixelBox& box, int k) {
  return box.left - k >= 0 && box.top - k >= 0 && box.right + k < d.width && box.bottom + k < d.height;
}

// The black margin first, then the glyphs.
void draw_label(Display& d, const Label& label, int k) {
  if (!label.shown) return;
  const PixelBox box = label.box;
  if (!on_raster(d, box, k)) return;
  add_box(d, 0, box.left - k, box.top - k, box.right + k, box.bottom + k);
  const int length = static_cast<int>(strnlen(label.text, LABEL_TEXT_SIZE));
  add_text(d, LABEL_COLOUR, TextFont::NUMBER, k, false, box.left, box.top, label.text, length);
}

// Short marks across the axis (or the edge) at every tick, in the axis's colour.
void draw_marks(Display& d, const AxisLabels& axis, bool is_x) {
  if (axis.mark_hi < axis.mark_lo) return;
  const int colour = is_x ? X_AXIS_COLOUR : Y_AXIS_COLOUR;
  for (int i = 0; i < axis.count; ++i) {
    const int p = axis.labels[i].tick;
    if (is_x) {
      add_line(d, colour, p, axis.mark_lo, p, axis.mark_hi);
    } else {
      add_line(d, colour, axis.mark_lo, p, axis.mark_hi, p);
    }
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
