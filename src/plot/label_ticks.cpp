#include "plot/label_ticks.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/label_font.h"
#include "plot/grid.h"
#include "plot/label_placement.h"

namespace {

constexpr int MAX_STEP_TRIES = 64;         // tick steps tried before an axis goes without labels
constexpr int MAX_DIGITS_BELOW_LEAD = 17;  // digits a label may have after its first one
constexpr double OFFSET_RATIO = 1e3;       // values this many tick steps from 0 count from an offset
constexpr double LARGEST_WHOLE = 9e15;     // whole numbers below this are exact in a double and an int64_t
constexpr double EDGE_MARGIN = 0x1p-20;    // of a pixel's extent, beyond each of its edges

// ---- The values of a pixel ---------------------------------------------------

// The values pixel p (a column for x, a row for y) covers: the View's mapping
// at its two edges, p - 1/2 and p + 1/2, so that two neighbours share the
// value of their common edge, and a millionth of the pixel beyond them. That
// margin lets a grid line's own value label it when the line falls on the
// edge and the grid's arithmetic, in doubles, put it on one side while the
// extended edge lies an ulp the other way.
struct PixelExtent {
  Extended lo, hi;
};

// The mapping at an edge, less the offset: the offset is taken from the
// bound first, where the two are near and the difference exact.
Extended edge_value(const Axis& axis, double edge, Extended offset) {
  const View& v = *axis.view;
  if (axis.is_x) return edge * Extended{v.xscale} + (Extended{v.mX} - offset);
  return (Extended{v.MY} - offset) - edge / Extended{v.yscale};
}

PixelExtent pixel_extent(const Axis& axis, int p, Extended offset) {
  const Extended before = edge_value(axis, p - 0.5, offset), after = edge_value(axis, p + 0.5, offset);
  const PixelExtent extent = axis.is_x ? PixelExtent{before, after} : PixelExtent{after, before};
  const Extended margin = (extent.hi - extent.lo) * EDGE_MARGIN;
  return {extent.lo - margin, extent.hi + margin};
}

// The real pixel position of the value offset + t.
Extended position_of(const Axis& axis, Extended t, Extended offset) {
  const View& v = *axis.view;
  if (axis.is_x) return ((offset - v.mX) + t) / v.xscale;
  return ((Extended{v.MY} - offset) - t) * v.yscale;
}

// ---- The fewest digits in a pixel ---------------------------------------------

// Where a label's number must lie: between lo and hi less the offset, to
// find the candidates, and exactly, with the offset's own digits added,
// between the pixel's extent without it.
struct Target {
  PixelExtent relative;  // less the offset, as the extended type gives it
  PixelExtent absolute;
  Decimal offset;
};

Target target_of(const Axis& axis, int p, const AxisLabels& labels) {
  const Extended offset = approximate_decimal(labels.offset);
  return {pixel_extent(axis, p, offset), pixel_extent(axis, p, Extended{0.0}), labels.offset};
}

// Whether k * 10^e has a fixed or scientific text that fits and, added to
// the offset, lies in the target exactly.
bool try_decimal(double k, int e, const Target& target, Notation scientific, Decimal& out) {
  if (!(std::fabs(k) < LARGEST_WHOLE)) return false;
  const Decimal d{static_cast<int64_t>(k), e};
  if (!fits(d, Notation::FIXED) && !fits(d, scientific)) return false;
  if (!decimal_sum_lies_in(target.offset, d, target.absolute.lo, target.absolute.hi)) return false;
  out = d;
  return true;
}

// The multiples of one power of ten that may lie in the target: the one
// nearest `near` first, then the ends (the quotients are rounded, so one past
// each end is tried too).
bool try_power_of_ten(int e, double near, const Target& target, Notation scientific, Decimal& out) {
  const double unit = decimal_value(1, e);
  if (!(unit > 0) || !std::isfinite(unit)) return false;
  const Extended lo = target.relative.lo, hi = target.relative.hi;
  const double first = static_cast<double>(ceil(lo / unit));
  const double last = static_cast<double>(floor(hi / unit));
  if (!(first <= last + 1)) return false;
  double nearest = std::floor(near / unit + 0.5);
  if (!(nearest >= first)) nearest = first;
  if (!(nearest <= last)) nearest = last;
  const double candidates[] = {nearest, first, last, first - 1, last + 1};
  for (const double k : candidates)
    if (try_decimal(k, e, target, scientific, out)) return true;
  return false;
}

// The number of fewest significant digits in the target, of those the one
// nearest `near`; false when no number of up to 18 significant digits lies
// there (a pixel narrower than a double's step), or none whose text, fixed or
// in the given scientific form, fits.
bool shortest_in(const Target& target, double near, Notation scientific, Decimal& out) {
  const Extended lo = target.relative.lo, hi = target.relative.hi;
  if (!(lo <= hi)) return false;
  if (lo <= Extended{0.0} && Extended{0.0} <= hi && try_decimal(0, 0, target, scientific, out)) return true;
  const double outer = std::fmax(std::fabs(static_cast<double>(lo)), std::fabs(static_cast<double>(hi)));
  if (!std::isfinite(outer) || outer == 0) return false;
  const int top = decimal_exponent(outer);
  for (int e = top; e >= top - MAX_DIGITS_BELOW_LEAD; --e)
    if (try_power_of_ten(e, near, target, scientific, out)) return true;
  return false;
}

// ---- Ticks ---------------------------------------------------------------------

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

GridSpan pixel_span(const Axis& axis, int p) {
  const View& v = *axis.view;
  return axis.is_x ? grid_column_span(v, static_cast<int16_t>(p)) : grid_row_span(v, static_cast<int16_t>(p));
}

// The grid lines through which a multiple of k grid spacings passes, by the
// grid's own test; false when there are more than labels can be had. Where
// the grid's rounding draws one multiple's line in two neighbouring pixels,
// the first of them is its tick.
bool grid_ticks(const Axis& axis, double k, Extended offset, Ticks& ticks) {
  ticks.count = 0;
  double last_multiple = NAN;
  for (int i = 0; i < axis.pixels; ++i) {
    const int p = axis.is_x ? i : axis.pixels - 1 - i;  // in the order of the values
    const GridSpan span = pixel_span(axis, p);
    const double top = std::floor(span.hi);
    if (top == std::floor(span.lo) || !std::isfinite(top)) continue;
    double rest = std::fmod(top, k);
    if (rest < 0) rest += k;
    const double n = top - rest;
    if (!(n > span.lo) || n == last_multiple) continue;
    last_multiple = n;
    const double nominal = static_cast<double>(Extended{n} * axis.grid_spacing - offset);
    if (!add_tick(ticks, p, nominal)) return false;
  }
  return true;
}

bool pixel_holds(const Axis& axis, int p, Extended t, Extended offset) {
  if (p < 0 || p >= axis.pixels) return false;
  const PixelExtent extent = pixel_extent(axis, p, offset);
  return extent.lo <= t && t <= extent.hi;
}

// Of the pixel `at` that the position rounds to and its two neighbours, the
// one whose extent holds the value offset + t: a value on the border of two
// pixels, as 0 is in the default View, goes where the arithmetic puts it.
// -1 when none does (a pixel narrower than the arithmetic can tell apart).
int pixel_holding(const Axis& axis, int at, Extended t, Extended offset) {
  for (const int p : {at, at - 1, at + 1})
    if (pixel_holds(axis, p, t, offset)) return p;
  return at >= 0 && at < axis.pixels ? at : -1;
}

// The multiples of step (after the offset) in view, each in the pixel whose
// centre is nearest; false when there are more than labels can be had.
bool step_ticks(const Axis& axis, double step, Extended offset, Ticks& ticks) {
  ticks.count = 0;
  const double first = static_cast<double>(ceil((Extended{axis.lo} - offset) / step));
  const double last = static_cast<double>(floor((Extended{axis.hi} - offset) / step));
  if (!(std::fabs(first) < LARGEST_WHOLE && std::fabs(last) < LARGEST_WHOLE)) return false;
  if (last - first >= MAX_AXIS_LABELS) return false;
  for (double m = first; m <= last; ++m) {
    const Extended t = Extended{m} * step;
    const double at = std::floor(static_cast<double>(position_of(axis, t, offset)) + 0.5);
    if (!(at >= -1 && at <= axis.pixels)) continue;
    const int p = pixel_holding(axis, static_cast<int>(at), t, offset);
    if (p >= 0 && !add_tick(ticks, p, static_cast<double>(t))) return false;
  }
  return true;
}

// ---- The labels of one try -------------------------------------------------------

// The notation of a whole axis: the one most of its labels are shorter in
// (fixed on a tie), unless some label does not fit in it and all fit in the
// other. "0" is the same in both and does not count.
Notation axis_notation(const Decimal* numbers, const bool* found, int count) {
  int fixed = 0, scientific = 0;
  bool all_fixed = true, all_scientific = true;
  for (int i = 0; i < count; ++i) {
    if (!found[i] || numbers[i].digits == 0) continue;
    const Notation shorter = shorter_notation(numbers[i], Notation::SCIENTIFIC);
    fixed += shorter == Notation::FIXED ? 1 : 0;
    scientific += shorter == Notation::SCIENTIFIC ? 1 : 0;
    all_fixed = all_fixed && fits(numbers[i], Notation::FIXED);
    all_scientific = all_scientific && fits(numbers[i], Notation::SCIENTIFIC);
  }
  const Notation most = scientific > fixed ? Notation::SCIENTIFIC : Notation::FIXED;
  if (most == Notation::FIXED && !all_fixed && all_scientific) return Notation::SCIENTIFIC;
  if (most == Notation::SCIENTIFIC && !all_scientific && all_fixed) return Notation::FIXED;
  return most;
}

// Finds each tick's number, fewest digits in its pixel, then writes them all
// in the axis's notation and places them along the axis; false when two
// neighbours would stand closer than the gap. A label at an end that had to
// move inwards to stay whole gives way to its neighbour instead: it is left
// out.
bool label_ticks(const Axis& axis, const Ticks& ticks, AxisLabels& labels) {
  Decimal numbers[MAX_AXIS_LABELS];
  bool found[MAX_AXIS_LABELS];
  for (int i = 0; i < ticks.count; ++i)
    found[i] = shortest_in(target_of(axis, ticks.pixel[i], labels), ticks.nominal[i], Notation::SCIENTIFIC, numbers[i]);
  labels.notation = axis_notation(numbers, found, ticks.count);
  Label* previous = nullptr;
  bool previous_moved = false;
  labels.count = ticks.count;
  for (int i = 0; i < ticks.count; ++i) {
    Label& label = labels.labels[i];
    label.tick = ticks.pixel[i];
    label.shown = found[i] && write_decimal(numbers[i], labels.notation, label.text);
    if (!label.shown) continue;
    const bool moved = place_along(label, axis);
    if (previous != nullptr && distance_along(*previous, label, axis) < axis.label_gap) {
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

// ---- The step -------------------------------------------------------------------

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

// Where the ticks count from: the offset's double where it stands for the
// offset's digits to within a two-millionth of a pixel, else the digits'
// extended value, in a View so narrow that the difference would show.
Extended tick_origin(const Axis& axis, Decimal offset) {
  const Extended digits = approximate_decimal(offset), nearest{decimal_value(offset.digits, offset.exponent)};
  const Extended difference = digits > nearest ? digits - nearest : nearest - digits;
  return difference <= Extended{axis.pixel_size} * (EDGE_MARGIN / 2) ? nearest : digits;
}

}  // namespace

Axis x_axis(const View& v) {
  const int k = text_scale(v);
  return {.view = &v,
          .is_x = true,
          .pixels = v.width,
          .lo = v.mX,
          .hi = v.MX,
          .pixel_size = v.xscale,
          .grid_spacing = v.GX,
          .tick_spacing = k * X_TICK_SPACING,
          .least_tick_distance = k * (LABEL_GLYPH_WIDTH + X_LABEL_GAP),
          .label_gap = k * X_LABEL_GAP,
          .k = k};
}

Axis y_axis(const View& v) {
  const int k = text_scale(v);
  return {.view = &v,
          .is_x = false,
          .pixels = v.height,
          .lo = v.mY,
          .hi = v.MY,
          .pixel_size = static_cast<double>(1 / Extended{v.yscale}),
          .grid_spacing = v.GY,
          .tick_spacing = k * Y_TICK_SPACING,
          .least_tick_distance = k * (LABEL_GLYPH_HEIGHT + Y_LABEL_GAP),
          .label_gap = k * Y_LABEL_GAP,
          .k = k};
}

// With the grid on, every k-th line for the least k of 1, 2, 5, 10, 20 ...
// whose labels stand apart; with it off, the nice step nearest one tick per
// tick spacing, or the next larger that fits.
void choose_ticks(const Axis& axis, AxisLabels& labels) {
  labels.count = 0;
  const bool on_grid = axis.view->grid_on != 0;
  const double least = axis.least_tick_distance * axis.pixel_size / (on_grid ? axis.grid_spacing : 1);
  const double about = axis.tick_spacing * axis.pixel_size;
  if (!(least > 0) || !std::isfinite(least) || !(about > 0) || !std::isfinite(about)) return;
  NiceNumber step = on_grid ? (least <= 1 ? NiceNumber{1, 0} : nice_number(least, true)) : nice_number(about, false);
  Ticks ticks;
  for (int tries = 0; tries < MAX_STEP_TRIES; ++tries, step = next(step)) {
    const double length = decimal_value(step.digit, step.exponent);
    if (!std::isfinite(length)) break;
    if (!(length >= least)) continue;
    const bool listed = on_grid ? grid_ticks(axis, length, labels.offset_value, ticks)
                                : step_ticks(axis, length, labels.offset_value, ticks);
    if (listed && label_ticks(axis, ticks, labels)) return;
  }
  labels.count = 0;
}

// The offset is the number of fewest digits in view, nearest the middle;
// its text is compact ("+1e9") and shown with its sign.
void choose_offset(const Axis& axis, AxisLabels& labels) {
  labels.offset = {0, 0};
  labels.offset_value = Extended{0.0};
  labels.has_offset = false;
  const double step = axis.tick_spacing * axis.pixel_size;
  if (!(std::fmax(std::fabs(axis.lo), std::fabs(axis.hi)) / step >= OFFSET_RATIO)) return;
  const PixelExtent view_extent{Extended{axis.lo}, Extended{axis.hi}};
  const Target target{view_extent, view_extent, {0, 0}};
  const double middle = static_cast<double>((Extended{axis.lo} + axis.hi) * 0.5);
  Decimal offset;
  char text[LABEL_TEXT_SIZE + 1];
  if (!shortest_in(target, middle, Notation::COMPACT, offset)) return;
  if (!write_decimal(offset, shorter_notation(offset, Notation::COMPACT), text + 1)) return;
  text[0] = '+';
  const char* shown = text[1] == '-' ? text + 1 : text;
  if (std::strlen(shown) >= LABEL_TEXT_SIZE) return;
  labels.offset = offset;
  labels.offset_value = tick_origin(axis, offset);
  labels.has_offset = true;
  std::strcpy(labels.offset_label.text, shown);
  labels.offset_label.shown = true;
  labels.offset_label.tick = -1;
}
