#include "plot/labels.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/c_locale_number.h"
#include "base/display.h"
#include "base/label_font.h"
#include "plot/curve.h"
#include "plot/drawing.h"
#include "plot/grid.h"

LabelLayout label_layout;

namespace {

constexpr int MAX_STEP_TRIES = 64;         // tick steps tried before an axis goes without labels
constexpr int MAX_DIGITS_BELOW_LEAD = 17;  // digits a label may have after its first one
constexpr double OFFSET_RATIO = 1e3;       // values this many tick steps from 0 count from an offset
constexpr double LARGEST_WHOLE = 9e15;     // whole numbers below this are exact in a double and an int64_t
constexpr int LAST_COLUMN = SCREEN_COLUMNS - 1;
constexpr int LAST_ROW = SCREEN_ROWS - 1;
constexpr double EDGE_MARGIN = 0x1p-20;  // of a pixel's extent, beyond each of its edges
constexpr int LABEL_SEPARATION = 3;      // pixels between two boxes whose black margins must not meet

// ---- Decimal numbers -------------------------------------------------------
// Every choice here is made from exact decimal text, correctly rounded
// conversions and exact operations (floor, fmod), never from log10 or pow,
// whose last bits differ between C libraries, so that every machine writes
// the same labels.

// floor(log10 |v|) for a finite nonzero v, read off its shortest text.
int decimal_exponent(double v) {
  char text[40];
  char* end = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::scientific).ptr;
  *end = '\0';
  const char* e = std::strchr(text, 'e') + 1;
  if (*e == '+') ++e;
  int exponent = 0;
  std::from_chars(e, end, exponent);
  return exponent;
}

// d * 10^e, correctly rounded: 0 or an infinity beyond the doubles.
double decimal_value(int64_t d, int e) {
  char text[48];
  char* end = std::to_chars(text, text + 24, d).ptr;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text - 1, e).ptr;
  *end = '\0';
  return convert_in_c_locale(text).value;
}

// Appends text to out[length ...]; false when it does not fit in LABEL_TEXT_SIZE.
bool append(char* out, int& length, const char* text, int count) {
  if (length + count >= LABEL_TEXT_SIZE) return false;
  std::memcpy(out + length, text, static_cast<size_t>(count));
  length += count;
  out[length] = '\0';
  return true;
}

bool append_zeros(char* out, int& length, int count) {
  if (count < 0 || length + count >= LABEL_TEXT_SIZE) return false;
  std::memset(out + length, '0', static_cast<size_t>(count));
  length += count;
  out[length] = '\0';
  return true;
}

// digits (n of them) times 10^e in scientific form: "2.5e-09", or "2.5e-9"
// when compact (the offset's form).
bool write_scientific(const char* digits, int n, int e, bool compact, char* out, int& length) {
  if (!append(out, length, digits, 1)) return false;
  if (n > 1 && !(append(out, length, ".", 1) && append(out, length, digits + 1, n - 1))) return false;
  const int exponent = e + n - 1;
  const char* sign = exponent < 0 ? "-" : compact ? "" : "+";
  if (!append(out, length, "e", 1) || !append(out, length, sign, static_cast<int>(std::strlen(sign)))) return false;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (!compact && magnitude < 10 && !append(out, length, "0", 1)) return false;
  char number[8];
  const char* end = std::to_chars(number, number + sizeof number, magnitude).ptr;
  return append(out, length, number, static_cast<int>(end - number));
}

// digits (n of them) times 10^e in fixed form: "2000", "0.25", "0.0001".
bool write_fixed(const char* digits, int n, int e, char* out, int& length) {
  if (e >= 0) return append(out, length, digits, n) && append_zeros(out, length, e);
  if (n > -e)
    return append(out, length, digits, n + e) && append(out, length, ".", 1) && append(out, length, digits + n + e, -e);
  return append(out, length, "0.", 2) && append_zeros(out, length, -e - n) && append(out, length, digits, n);
}

// The text of k * 10^e, fixed or scientific, whichever is shorter (fixed on
// a tie); false when neither fits in a label.
bool write_decimal(int64_t k, int e, bool compact, char* out) {
  while (k != 0 && k % 10 == 0) {
    k /= 10;
    ++e;
  }
  if (k == 0) {
    std::strcpy(out, "0");
    return true;
  }
  char digits[24];
  const int n = static_cast<int>(std::to_chars(digits, digits + sizeof digits, k < 0 ? -k : k).ptr - digits);
  char fixed[LABEL_TEXT_SIZE] = "-", scientific[LABEL_TEXT_SIZE] = "-";
  int fixed_length = k < 0 ? 1 : 0, scientific_length = fixed_length;
  fixed[fixed_length] = scientific[scientific_length] = '\0';
  const bool has_fixed = write_fixed(digits, n, e, fixed, fixed_length);
  const bool has_scientific = write_scientific(digits, n, e, compact, scientific, scientific_length);
  if (has_fixed && (!has_scientific || fixed_length <= scientific_length)) {
    std::strcpy(out, fixed);
    return true;
  }
  if (!has_scientific) return false;
  std::strcpy(out, scientific);
  return true;
}

// The label's own reading of its text, as any reader of the picture would make it.
double read_label(const char* text) { return convert_in_c_locale(text).value; }

bool lies_in(double v, Extended lo, Extended hi) { return lo <= Extended{v} && Extended{v} <= hi; }

// Whether k * 10^e, written as a label, reads back inside [lo, hi]; if so the
// text is in out.
bool try_decimal(double k, int e, bool compact, Extended lo, Extended hi, char* out) {
  if (!(std::fabs(k) < LARGEST_WHOLE)) return false;
  char text[LABEL_TEXT_SIZE];
  if (!write_decimal(static_cast<int64_t>(k), e, compact, text) || !lies_in(read_label(text), lo, hi)) return false;
  std::strcpy(out, text);
  return true;
}

// The multiples of one power of ten that may lie in [lo, hi]: the one nearest
// `near` first, then the ends (the quotients are rounded, so one past each
// end is tried too).
bool try_power_of_ten(int e, double near, bool compact, Extended lo, Extended hi, char* out) {
  const double unit = decimal_value(1, e);
  if (!(unit > 0) || !std::isfinite(unit)) return false;
  const double first = static_cast<double>(ceil(lo / unit));
  const double last = static_cast<double>(floor(hi / unit));
  if (!(first <= last + 1)) return false;
  double nearest = std::floor(near / unit + 0.5);
  if (!(nearest >= first)) nearest = first;
  if (!(nearest <= last)) nearest = last;
  const double candidates[] = {nearest, first, last, first - 1, last + 1};
  for (const double k : candidates)
    if (try_decimal(k, e, compact, lo, hi, out)) return true;
  return false;
}

// Writes the number of fewest significant digits that reads back inside
// [lo, hi], of those the one nearest `near`; false when no number of up to
// 18 significant digits does (an interval narrower than a double's step).
bool write_shortest_in(Extended lo, Extended hi, double near, bool compact, char* out) {
  if (!(lo <= hi)) return false;
  if (lo <= Extended{0.0} && Extended{0.0} <= hi) {
    std::strcpy(out, "0");
    return true;
  }
  const double outer = std::fmax(std::fabs(static_cast<double>(lo)), std::fabs(static_cast<double>(hi)));
  if (!std::isfinite(outer) || outer == 0) return false;
  const int top = decimal_exponent(outer);
  for (int e = top; e >= top - MAX_DIGITS_BELOW_LEAD; --e)
    if (try_power_of_ten(e, near, compact, lo, hi, out)) return true;
  return false;
}

// ---- One axis ----------------------------------------------------------------

// The values pixel p (a column for x, a row for y) covers, less the offset:
// the View's mapping at its two edges, p - 1/2 and p + 1/2, so that two
// neighbours share the value of their common edge, and a millionth of the
// pixel beyond them. That margin lets a grid line's own value label it when
// the line falls on the edge and the grid's arithmetic, in doubles, put it
// on one side while the extended edge lies an ulp the other way.
struct PixelExtent {
  Extended lo, hi;
};

Extended edge_value(const View& v, bool is_x, double edge, double offset) {
  if (is_x) return edge * Extended{v.xscale} + (Extended{v.mX} - offset);
  return (Extended{v.MY} - offset) - edge / Extended{v.yscale};
}

PixelExtent pixel_extent(const View& v, bool is_x, int p, double offset) {
  const Extended before = edge_value(v, is_x, p - 0.5, offset), after = edge_value(v, is_x, p + 0.5, offset);
  const PixelExtent extent = is_x ? PixelExtent{before, after} : PixelExtent{after, before};
  const Extended margin = (extent.hi - extent.lo) * EDGE_MARGIN;
  return {extent.lo - margin, extent.hi + margin};
}

// The real pixel position of the value offset + t.
Extended position_of(const View& v, bool is_x, Extended t, double offset) {
  if (is_x) return ((Extended{offset} - v.mX) + t) / v.xscale;
  return ((Extended{v.MY} - offset) - t) * v.yscale;
}

double lower_bound(const View& v, bool is_x) { return is_x ? v.mX : v.mY; }
double upper_bound(const View& v, bool is_x) { return is_x ? v.MX : v.MY; }
int pixel_count(bool is_x) { return is_x ? SCREEN_COLUMNS : SCREEN_ROWS; }
double pixel_size(const View& v, bool is_x) { return is_x ? v.xscale : static_cast<double>(1 / Extended{v.yscale}); }
double grid_spacing(const View& v, bool is_x) { return is_x ? v.GX : v.GY; }
double tick_spacing(bool is_x) { return is_x ? X_TICK_SPACING : Y_TICK_SPACING; }
// The least distance of two ticks whose labels can stand apart: one glyph and the gap.
int least_tick_distance(bool is_x) { return is_x ? LABEL_GLYPH_WIDTH + X_LABEL_GAP : LABEL_GLYPH_HEIGHT + Y_LABEL_GAP; }

// The ticks of one try, in the order of their values, with the value each
// stands for (less the offset).
struct Ticks {
  int count;
  int pixel[MAX_AXIS_LABELS];
  double nominal[MAX_AXIS_LABELS];
};

bool add_tick(Ticks& ticks, int pixel, double nominal) {
  if (ticks.count == MAX_AXIS_LABELS) return false;
  ticks.pixel[ticks.count] = pixel;
  ticks.nominal[ticks.count] = nominal;
  ++ticks.count;
  return true;
}

GridSpan pixel_span(bool is_x, int p) {
  return is_x ? grid_column_span(static_cast<int16_t>(p)) : grid_row_span(static_cast<int16_t>(p));
}

// The grid lines through which a multiple of k grid spacings passes, by the
// grid's own test; false when there are more than labels can be had. Where
// the grid's rounding draws one multiple's line in two neighbouring pixels,
// the first of them is its tick.
bool grid_ticks(const View& v, bool is_x, double k, double offset, Ticks& ticks) {
  ticks.count = 0;
  double last_multiple = NAN;
  const int pixels = pixel_count(is_x);
  for (int i = 0; i < pixels; ++i) {
    const int p = is_x ? i : pixels - 1 - i;  // in the order of the values
    const GridSpan span = pixel_span(is_x, p);
    const double top = std::floor(span.hi);
    if (top == std::floor(span.lo) || !std::isfinite(top)) continue;
    double rest = std::fmod(top, k);
    if (rest < 0) rest += k;
    const double n = top - rest;
    if (!(n > span.lo) || n == last_multiple) continue;
    last_multiple = n;
    const double nominal = static_cast<double>(Extended{n} * grid_spacing(v, is_x) - offset);
    if (!add_tick(ticks, p, nominal)) return false;
  }
  return true;
}

bool pixel_holds(const View& v, bool is_x, int p, Extended t, double offset) {
  if (p < 0 || p >= pixel_count(is_x)) return false;
  const PixelExtent extent = pixel_extent(v, is_x, p, offset);
  return extent.lo <= t && t <= extent.hi;
}

// Of the pixel `at` that the position rounds to and its two neighbours, the
// one whose extent holds the value offset + t: a value on the border of two
// pixels, as 0 is in the default View, goes where the arithmetic puts it.
// -1 when none does (a pixel narrower than the arithmetic can tell apart).
int pixel_holding(const View& v, bool is_x, int at, Extended t, double offset) {
  for (const int p : {at, at - 1, at + 1})
    if (pixel_holds(v, is_x, p, t, offset)) return p;
  return at >= 0 && at < pixel_count(is_x) ? at : -1;
}

// The multiples of step (after the offset) in view, each in the pixel whose
// centre is nearest; false when there are more than labels can be had.
bool step_ticks(const View& v, bool is_x, double step, double offset, Ticks& ticks) {
  ticks.count = 0;
  const double first = static_cast<double>(ceil((Extended{lower_bound(v, is_x)} - offset) / step));
  const double last = static_cast<double>(floor((Extended{upper_bound(v, is_x)} - offset) / step));
  if (!(std::fabs(first) < LARGEST_WHOLE && std::fabs(last) < LARGEST_WHOLE)) return false;
  if (last - first >= MAX_AXIS_LABELS) return false;
  for (double m = first; m <= last; ++m) {
    const Extended t = Extended{m} * step;
    const double at = std::floor(static_cast<double>(position_of(v, is_x, t, offset)) + 0.5);
    if (!(at >= -1 && at <= pixel_count(is_x))) continue;
    const int p = pixel_holding(v, is_x, static_cast<int>(at), t, offset);
    if (p >= 0 && !add_tick(ticks, p, static_cast<double>(t))) return false;
  }
  return true;
}

int text_width(const char* text) { return static_cast<int>(std::strlen(text)) * LABEL_GLYPH_WIDTH; }

int clamp(int value, int lowest, int highest) { return value < lowest ? lowest : value > highest ? highest : value; }

// Places a label's box along its axis: centred on its tick, moved inwards
// where it would leave the picture's margin; true when it was moved.
bool place_along(Label& label, bool is_x) {
  if (is_x) {
    const int width = text_width(label.text), centred = label.tick - width / 2;
    label.box.left = clamp(centred, 1, LAST_COLUMN - width);
    label.box.right = label.box.left + width - 1;
    return label.box.left != centred;
  }
  const int centred = label.tick - LABEL_GLYPH_HEIGHT / 2;
  label.box.top = clamp(centred, 1, LAST_ROW - LABEL_GLYPH_HEIGHT);
  label.box.bottom = label.box.top + LABEL_GLYPH_HEIGHT - 1;
  return label.box.top != centred;
}

// The pixels between two labels along the axis, a before b in value.
int distance_along(const Label& a, const Label& b, bool is_x) {
  return is_x ? b.box.left - a.box.right - 1 : a.box.top - b.box.bottom - 1;
}

// Writes each tick's label, shortest in its pixel, and places it along the
// axis; false when two neighbours would stand closer than the gap. A label
// at an end that had to move inwards to stay whole gives way to its
// neighbour instead: it is left out.
bool label_ticks(const View& v, bool is_x, const Ticks& ticks, double offset, AxisLabels& axis) {
  const int gap = is_x ? X_LABEL_GAP : Y_LABEL_GAP;
  Label* previous = nullptr;
  bool previous_moved = false;
  axis.count = ticks.count;
  for (int i = 0; i < ticks.count; ++i) {
    Label& label = axis.labels[i];
    label.tick = ticks.pixel[i];
    const PixelExtent extent = pixel_extent(v, is_x, label.tick, offset);
    label.shown = write_shortest_in(extent.lo, extent.hi, ticks.nominal[i], false, label.text);
    if (!label.shown) continue;
    const bool moved = place_along(label, is_x);
    if (previous != nullptr && distance_along(*previous, label, is_x) < gap) {
      if (previous_moved) {
        previous->shown = false;
      } else if (moved) {
        label.shown = false;
        continue;
      } else {
        return false;
      }
    }
    previous = &label;
    previous_moved = moved;
  }
  return true;
}

// A power of ten times 1, 2 or 5; `next` the following one.
struct NiceNumber {
  int64_t digit;  // 1, 2 or 5
  int exponent;
};

NiceNumber next(NiceNumber n) {
  return n.digit == 1   ? NiceNumber{2, n.exponent}
         : n.digit == 2 ? NiceNumber{5, n.exponent}
                        : NiceNumber{1, n.exponent + 1};
}

// The nice number nearest x (Heckbert's rounding: below 1.5, 3 and 7 times
// the power of ten go to 1, 2 and 5), or the least not below x.
NiceNumber nice_number(double x, bool at_least) {
  const int e = decimal_exponent(x);
  const double fraction = x / decimal_value(1, e);
  if (at_least)
    return fraction <= 1   ? NiceNumber{1, e}
           : fraction <= 2 ? NiceNumber{2, e}
           : fraction <= 5 ? NiceNumber{5, e}
                           : NiceNumber{1, e + 1};
  return fraction < 1.5 ? NiceNumber{1, e}
         : fraction < 3 ? NiceNumber{2, e}
         : fraction < 7 ? NiceNumber{5, e}
                        : NiceNumber{1, e + 1};
}

// With the grid on, every k-th line for the least k of 1, 2, 5, 10, 20 ...
// whose labels stand apart; with it off, the nice step nearest one tick per
// X_TICK_SPACING (Y_TICK_SPACING) pixels, or the next larger that fits. No
// ticks when no step fits before the steps leave the doubles.
void choose_ticks(const View& v, bool is_x, AxisLabels& axis) {
  axis.count = 0;
  const double size = pixel_size(v, is_x);
  const bool on_grid = v.grid_on != 0;
  const double least = least_tick_distance(is_x) * size / (on_grid ? grid_spacing(v, is_x) : 1);
  const double about = tick_spacing(is_x) * size;
  if (!(least > 0) || !std::isfinite(least) || !(about > 0) || !std::isfinite(about)) return;
  NiceNumber step = on_grid ? (least <= 1 ? NiceNumber{1, 0} : nice_number(least, true)) : nice_number(about, false);
  Ticks ticks;
  for (int tries = 0; tries < MAX_STEP_TRIES; ++tries, step = next(step)) {
    const double length = decimal_value(step.digit, step.exponent);
    if (!std::isfinite(length)) break;
    if (!(length >= least)) continue;
    const bool listed =
        on_grid ? grid_ticks(v, is_x, length, axis.offset, ticks) : step_ticks(v, is_x, length, axis.offset, ticks);
    if (listed && label_ticks(v, is_x, ticks, axis.offset, axis)) return;
  }
  axis.count = 0;
}

// When the View's values along the axis are many tick steps from 0, the
// labels count from the shortest number in view, shown once with its sign.
void choose_offset(const View& v, bool is_x, AxisLabels& axis) {
  axis.offset = 0;
  axis.has_offset = false;
  const double lo = lower_bound(v, is_x), hi = upper_bound(v, is_x);
  const double step = tick_spacing(is_x) * pixel_size(v, is_x);
  if (!(std::fmax(std::fabs(lo), std::fabs(hi)) / step >= OFFSET_RATIO)) return;
  char text[LABEL_TEXT_SIZE];
  const double middle = static_cast<double>((Extended{lo} + hi) * 0.5);
  if (!write_shortest_in(Extended{lo}, Extended{hi}, middle, true, text + 1)) return;
  text[0] = '+';
  const char* shown = text[1] == '-' ? text + 1 : text;
  if (std::strlen(shown) >= LABEL_TEXT_SIZE) return;
  axis.offset = read_label(text + 1);
  axis.has_offset = true;
  std::strcpy(axis.offset_label.text, shown);
  axis.offset_label.shown = true;
  axis.offset_label.tick = -1;
}

// ---- Both axes on the picture ---------------------------------------------

// How far a label's glyphs stand from its axis line: past the line (and the
// tick marks, with the grid off) and a free pixel, then the black margin.
int distance_from_axis(const View& v) { return v.grid_on != 0 ? 3 : TICK_LENGTH / 2 + 3; }

// The pixel where 0 lies on an axis: with the grid on, the grid's axis line
// when it draws one (at the real position of 0 or a pixel beside it); else
// the pixel 0 rounds to; -1 when 0 is out of view.
int zero_pixel(const View& v, bool is_x) {
  const double at = static_cast<double>(is_x ? (Extended{0.0} - v.mX) / v.xscale : row_of_y(v, 0));
  const int last = pixel_count(is_x) - 1;
  if (!(at >= -1 && at <= last + 1)) return -1;
  const int rounded = static_cast<int>(round_half_up(at));
  for (int p = rounded - 1; v.grid_on != 0 && p <= rounded + 1; ++p) {
    if (p < 0 || p > last) continue;
    const auto pixel = static_cast<int16_t>(p);
    if (is_x ? grid_column_colour(pixel) == Y_AXIS_COLOUR : grid_row_colour(pixel) == X_AXIS_COLOUR) return p;
  }
  return at >= 0 && at <= last ? rounded : -1;
}

// The row of y = 0 and the column of x = 0.
int axis_row(const View& v) { return zero_pixel(v, false); }
int axis_column(const View& v) { return zero_pixel(v, true); }

// The x labels stand below the horizontal axis, or above it where there is
// no room below; with the axis out of view, along the bottom edge.
void place_x_band(const View& v, AxisLabels& x) {
  const int row = axis_row(v), distance = distance_from_axis(v);
  int top = LAST_ROW - (v.grid_on != 0 ? 1 : TICK_LENGTH + 2) - (LABEL_GLYPH_HEIGHT - 1);
  if (row >= 0)
    top =
        row + distance + LABEL_GLYPH_HEIGHT - 1 < LAST_ROW ? row + distance : row - distance - (LABEL_GLYPH_HEIGHT - 1);
  for (int i = 0; i < x.count; ++i) {
    x.labels[i].box.top = top;
    x.labels[i].box.bottom = top + LABEL_GLYPH_HEIGHT - 1;
  }
  x.offset_label.box = {0, top, -1, top + LABEL_GLYPH_HEIGHT - 1};
  x.mark_lo = row >= 0 ? row - TICK_LENGTH / 2 : LAST_ROW - (TICK_LENGTH - 1);
  x.mark_hi = row >= 0 ? row + TICK_LENGTH / 2 : LAST_ROW;
}

int widest_label(const AxisLabels& axis) {
  int widest = axis.has_offset ? text_width(axis.offset_label.text) : 0;
  for (int i = 0; i < axis.count; ++i)
    if (axis.labels[i].shown && text_width(axis.labels[i].text) > widest) widest = text_width(axis.labels[i].text);
  return widest;
}

void set_columns(Label& label, int left, int right, bool right_aligned) {
  const int width = text_width(label.text);
  label.box.left = right_aligned ? right - width + 1 : left;
  label.box.right = right_aligned ? right : left + width - 1;
}

// The y labels stand left of the vertical axis, right-aligned, and so always
// left of their tick marks (a mark just left of a label would read as a minus
// sign). With the axis out of view or too near the left edge, they stand
// left-aligned along the left edge, their marks just right of the widest.
void place_y_band(const View& v, AxisLabels& y) {
  const int column = axis_column(v), distance = distance_from_axis(v), widest = widest_label(y);
  const bool beside_axis = column >= 0 && column - distance - widest + 1 >= 1;
  const int left = 1, right = column - distance;
  for (int i = 0; i < y.count; ++i) set_columns(y.labels[i], left, right, beside_axis);
  set_columns(y.offset_label, left, right, beside_axis);
  y.offset_label.box.top = 1;
  y.offset_label.box.bottom = LABEL_GLYPH_HEIGHT;
  y.mark_lo = beside_axis ? column - TICK_LENGTH / 2 : widest + distance - TICK_LENGTH / 2;
  y.mark_hi = y.mark_lo + TICK_LENGTH - 1;
}

// Whether two boxes come closer than LABEL_SEPARATION pixels.
bool too_close(const PixelBox& a, const PixelBox& b) {
  return a.left - LABEL_SEPARATION <= b.right && b.left - LABEL_SEPARATION <= a.right &&
         a.top - LABEL_SEPARATION <= b.bottom && b.top - LABEL_SEPARATION <= a.bottom;
}

PixelBox legend_box(const LegendRectangle& legend) {
  return legend.shown ? PixelBox{legend.left, legend.top, legend.right, legend.bottom} : PixelBox{0, 0, -1, -1};
}

bool is_empty(const PixelBox& box) { return box.right < box.left; }

bool clear_of(const PixelBox& box, const PixelBox* others, int count) {
  for (int i = 0; i < count; ++i)
    if (!is_empty(others[i]) && too_close(box, others[i])) return false;
  return true;
}

// Whether a label's black margin would cover one of the other axis's tick marks.
bool covers_a_mark(const PixelBox& box, const AxisLabels& other, bool other_is_x) {
  if (other.mark_hi < other.mark_lo) return false;
  for (int k = 0; k < other.count; ++k) {
    const int p = other.labels[k].tick;
    const PixelBox mark =
        other_is_x ? PixelBox{p, other.mark_lo, p, other.mark_hi} : PixelBox{other.mark_lo, p, other.mark_hi, p};
    if (box.left - 1 <= mark.right && mark.left <= box.right + 1 && box.top - 1 <= mark.bottom &&
        mark.top <= box.bottom + 1)
      return true;
  }
  return false;
}

void shift_columns(Label& label, int left) {
  const int width = text_width(label.text);
  label.box.left = left;
  label.box.right = left + width - 1;
}

// The offsets come first: the x offset at the right end of the x labels'
// band (the left end when the legend is there), the y offset at the top of
// the y labels' column (below the legend when it is there). Then every label
// that would come near the legend, an offset or (for y) an x label, or cover
// a tick mark of the other axis, is left out.
void settle_collisions(AxisLabels& x, AxisLabels& y, const LegendRectangle& legend) {
  PixelBox taken[4] = {legend_box(legend), {0, 0, -1, -1}, {0, 0, -1, -1}, {0, 0, -1, -1}};
  if (x.has_offset) {
    shift_columns(x.offset_label, LAST_COLUMN - text_width(x.offset_label.text));
    if (!clear_of(x.offset_label.box, taken, 1)) shift_columns(x.offset_label, 1);
    taken[1] = x.offset_label.box;
  }
  if (y.has_offset) {
    if (!clear_of(y.offset_label.box, taken, 2)) {
      y.offset_label.box.top = legend.bottom + LABEL_SEPARATION + 1;
      y.offset_label.box.bottom = y.offset_label.box.top + LABEL_GLYPH_HEIGHT - 1;
    }
    taken[2] = y.offset_label.box;
  }
  for (int i = 0; i < x.count; ++i)
    if (x.labels[i].shown && (!clear_of(x.labels[i].box, taken, 3) || covers_a_mark(x.labels[i].box, y, false)))
      x.labels[i].shown = false;
  for (int i = 0; i < y.count; ++i) {
    Label& label = y.labels[i];
    if (!label.shown) continue;
    label.shown = clear_of(label.box, taken, 3) && !covers_a_mark(label.box, x, true);
    for (int k = 0; k < x.count && label.shown; ++k)
      if (x.labels[k].shown && too_close(label.box, x.labels[k].box)) label.shown = false;
  }
}

void lay_out_axis(const View& v, bool is_x, AxisLabels& axis) {
  axis.count = 0;
  choose_offset(v, is_x, axis);
  choose_ticks(v, is_x, axis);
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

// The black margin first, then the glyphs.
void draw_label(const Label& label) {
  if (!label.shown) return;
  const PixelBox box = label.box;
  add_box(0, box.left - 1, box.top - 1, box.right + 1, box.bottom + 1);
  const int length = static_cast<int>(strnlen(label.text, LABEL_TEXT_SIZE));
  add_text(LABEL_COLOUR, TextFont::NUMBER, false, box.left, box.top, label.text, length);
}

// Short marks across the axis (or the edge) at every tick, in the axis's colour.
void draw_marks(const AxisLabels& axis, bool is_x) {
  if (axis.mark_hi < axis.mark_lo) return;
  const int colour = is_x ? X_AXIS_COLOUR : Y_AXIS_COLOUR;
  for (int i = 0; i < axis.count; ++i) {
    const int p = axis.labels[i].tick;
    if (is_x) {
      add_line(colour, p, axis.mark_lo, p, axis.mark_hi);
    } else {
      add_line(colour, axis.mark_lo, p, axis.mark_hi, p);
    }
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
  lay_out_axis(view, true, layout.x);
  lay_out_axis(view, false, layout.y);
  place_x_band(view, layout.x);
  place_y_band(view, layout.y);
  if (view.grid_on != 0) layout.x.mark_hi = layout.y.mark_hi = -1;
  settle_collisions(layout.x, layout.y, legend);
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
