#include "plot/label_placement.h"

#include <cstring>

#include "base/label_font.h"
#include "plot/curve.h"
#include "plot/grid.h"

namespace {

constexpr int LABEL_SEPARATION = 3;  // pixels between two boxes whose black margins must not meet

int clamp(int value, int lowest, int highest) { return value < lowest ? lowest : value > highest ? highest : value; }
int last_column(const View& v) { return v.width - 1; }
int last_row(const View& v) { return v.height - 1; }
// The tick marks' length across their axis.
int tick_length(const View& v) { return TICK_LENGTH * text_scale(v); }

// How far a label's glyphs stand from its axis line: past the line (and the
// tick marks, with the grid off) and a free pixel, then the black margin.
int distance_from_axis(const View& v) {
  const int k = text_scale(v);
  return v.grid_on != 0 ? 3 * k : tick_length(v) / 2 + 3 * k;
}

// The pixel where 0 lies on an axis: with the grid on, the grid's axis line
// when it draws one (at the real position of 0 or a pixel beside it); else
// the pixel 0 rounds to; -1 when 0 is out of view.
int zero_pixel(const View& v, bool is_x) {
  const double at = static_cast<double>(is_x ? (Extended{0.0} - v.mX) / v.xscale : row_of_y(v, 0));
  const int last = (is_x ? v.width : v.height) - 1;
  if (!(at >= -1 && at <= last + 1)) return -1;
  const int rounded = static_cast<int>(round_half_up(at));
  for (int p = rounded - 1; v.grid_on != 0 && p <= rounded + 1; ++p) {
    if (p < 0 || p > last) continue;
    const auto pixel = static_cast<int16_t>(p);
    if (is_x ? grid_column_colour(v, pixel) == Y_AXIS_COLOUR : grid_row_colour(v, pixel) == X_AXIS_COLOUR) return p;
  }
  return at >= 0 && at <= last ? rounded : -1;
}

// The row of y = 0 and the column of x = 0.
int axis_row(const View& v) { return zero_pixel(v, false); }
int axis_column(const View& v) { return zero_pixel(v, true); }

// The x labels stand below the horizontal axis, or above it where there is
// no room below; with the axis out of view, along the bottom edge.
void place_x_band(const View& v, AxisLabels& x) {
  const int row = axis_row(v), distance = distance_from_axis(v), k = text_scale(v), last = last_row(v);
  const int height = LABEL_GLYPH_HEIGHT * k, ticks = tick_length(v);
  int top = last - (v.grid_on != 0 ? k : ticks + 2 * k) - (height - 1);
  if (row >= 0) top = row + distance + height - 1 < last ? row + distance : row - distance - (height - 1);
  for (int i = 0; i < x.count; ++i) {
    x.labels[i].box.top = top;
    x.labels[i].box.bottom = top + height - 1;
  }
  x.offset_label.box = {0, top, -1, top + height - 1};
  x.mark_lo = row >= 0 ? row - ticks / 2 : last - (ticks - 1);
  x.mark_hi = row >= 0 ? x.mark_lo + ticks - 1 : last;
}

int widest_label(const AxisLabels& axis, int k) {
  int widest = axis.has_offset ? text_width(axis.offset_label.text, k) : 0;
  for (int i = 0; i < axis.count; ++i)
    if (axis.labels[i].shown && text_width(axis.labels[i].text, k) > widest)
      widest = text_width(axis.labels[i].text, k);
  return widest;
}

void set_columns(Label& label, int left, int right, bool right_aligned, int k) {
  const int width = text_width(label.text, k);
  label.box.left = right_aligned ? right - width + 1 : left;
  label.box.right = right_aligned ? right : left + width - 1;
}

// The y labels stand left of the vertical axis, right-aligned, and so always
// left of their tick marks (a mark just left of a label would read as a minus
// sign). With the axis out of view or too near the left edge, they stand
// left-aligned along the left edge, their marks just right of the widest.
void place_y_band(const View& v, AxisLabels& y) {
  const int k = text_scale(v), ticks = tick_length(v);
  const int column = axis_column(v), distance = distance_from_axis(v), widest = widest_label(y, k);
  const bool beside_axis = column >= 0 && column - distance - widest + 1 >= k;
  const int left = k, right = column - distance;
  for (int i = 0; i < y.count; ++i) set_columns(y.labels[i], left, right, beside_axis, k);
  set_columns(y.offset_label, left, right, beside_axis, k);
  y.offset_label.box.top = k;
  y.offset_label.box.bottom = k + LABEL_GLYPH_HEIGHT * k - 1;
  y.mark_lo = beside_axis ? column - ticks / 2 : widest + distance - ticks / 2;
  y.mark_hi = y.mark_lo + ticks - 1;
}

// Whether two boxes come closer than LABEL_SEPARATION pixels at text scale k.
bool too_close(const PixelBox& a, const PixelBox& b, int k) {
  const int apart = LABEL_SEPARATION * k;
  return a.left - apart <= b.right && b.left - apart <= a.right && a.top - apart <= b.bottom &&
         b.top - apart <= a.bottom;
}

bool clear_of(const PixelBox& box, const PixelBox* others, int count, int k) {
  for (int i = 0; i < count; ++i)
    if (!is_empty(others[i]) && too_close(box, others[i], k)) return false;
  return true;
}

// Whether a label's black margin would cover one of the other axis's tick marks.
bool covers_a_mark(const PixelBox& box, const AxisLabels& other, bool other_is_x, int k) {
  if (other.mark_hi < other.mark_lo) return false;
  for (int i = 0; i < other.count; ++i) {
    const int p = other.labels[i].tick;
    const PixelBox mark =
        other_is_x ? PixelBox{p, other.mark_lo, p, other.mark_hi} : PixelBox{other.mark_lo, p, other.mark_hi, p};
    if (box.left - k <= mark.right && mark.left <= box.right + k && box.top - k <= mark.bottom &&
        mark.top <= box.bottom + k)
      return true;
  }
  return false;
}

void shift_columns(Label& label, int left, int k) {
  const int width = text_width(label.text, k);
  label.box.left = left;
  label.box.right = left + width - 1;
}

// The offsets come first: the x offset at the right end of the x labels'
// band (the left end when the legend is there), the y offset at the top of
// the y labels' column (below the legend when it is there). Then every label
// that would come near the legend, an offset or (for y) an x label, or cover
// a tick mark of the other axis, is left out.
void settle_collisions(const View& v, AxisLabels& x, AxisLabels& y, const PixelBox& legend) {
  const int k = text_scale(v);
  PixelBox taken[4] = {legend, NO_PIXELS, NO_PIXELS, NO_PIXELS};
  if (x.has_offset) {
    shift_columns(x.offset_label, last_column(v) - (k - 1) - text_width(x.offset_label.text, k), k);
    if (!clear_of(x.offset_label.box, taken, 1, k)) shift_columns(x.offset_label, k, k);
    taken[1] = x.offset_label.box;
  }
  if (y.has_offset) {
    if (!clear_of(y.offset_label.box, taken, 2, k)) {
      // Below the legend, or with no legend below row 0.
      y.offset_label.box.top = (is_empty(legend) ? 0 : legend.bottom) + LABEL_SEPARATION * k + k;
      y.offset_label.box.bottom = y.offset_label.box.top + LABEL_GLYPH_HEIGHT * k - 1;
    }
    taken[2] = y.offset_label.box;
  }
  for (int i = 0; i < x.count; ++i)
    if (x.labels[i].shown && (!clear_of(x.labels[i].box, taken, 3, k) || covers_a_mark(x.labels[i].box, y, false, k)))
      x.labels[i].shown = false;
  for (int i = 0; i < y.count; ++i) {
    Label& label = y.labels[i];
    if (!label.shown) continue;
    label.shown = clear_of(label.box, taken, 3, k) && !covers_a_mark(label.box, x, true, k);
    for (int j = 0; j < x.count && label.shown; ++j)
      if (x.labels[j].shown && too_close(label.box, x.labels[j].box, k)) label.shown = false;
  }
}

}  // namespace

int text_width(const char* text, int k) { return static_cast<int>(std::strlen(text)) * LABEL_GLYPH_WIDTH * k; }

bool place_along(Label& label, const Axis& axis) {
  const int k = axis.k, last = axis.pixels - 1;
  if (axis.is_x) {
    const int width = text_width(label.text, k), centred = label.tick - width / 2;
    label.box.left = clamp(centred, k, last - (k - 1) - width);
    label.box.right = label.box.left + width - 1;
    return label.box.left != centred;
  }
  const int height = LABEL_GLYPH_HEIGHT * k, centred = label.tick - height / 2;
  label.box.top = clamp(centred, k, last - (k - 1) - height);
  label.box.bottom = label.box.top + height - 1;
  return label.box.top != centred;
}

int distance_along(const Label& a, const Label& b, const Axis& axis) {
  return axis.is_x ? b.box.left - a.box.right - 1 : a.box.top - b.box.bottom - 1;
}

void place_labels(const View& v, LabelLayout& layout, const PixelBox& legend) {
  place_x_band(v, layout.x);
  place_y_band(v, layout.y);
  if (v.grid_on != 0) layout.x.mark_hi = layout.y.mark_hi = -1;
  settle_collisions(v, layout.x, layout.y, legend);
}
