#include "plot/curve.h"

#include <cmath>
#include <vector>

#include "base/display.h"
#include "base/drawing.h"
#include "base/view.h"
#include "definition/function_source.h"

namespace {

// The x of every column, kept from redraw to redraw so that a redraw
// allocates nothing once the picture has had its width.
std::vector<double> column_xs;

// The row of a value, computed in extended precision and rounded once; the
// test is made before rounding, and fails for a NaN.
ColumnSample sample_of(const View& v, bool defined, double value) {
  if (!defined) return {false, 0, 0};
  const double r = static_cast<double>(row_of_y(v, value));
  if (!(r >= 0 && r <= v.height - 1)) return {false, 0, 0};
  return {true, static_cast<int16_t>(round_half_up(r)), r};
}

}  // namespace

// The x passed to the function is the column's x rounded to double.
ColumnSample sample_column(const View& v, int16_t px, int source) {
  const FunctionAnswer f = source_value(source, pixel_x(v, px));
  return sample_of(v, f.defined, f.value);
}

double round_half_up(double r) {
  const double f = std::floor(r);
  return r - f < 0.5 ? f : std::ceil(r);
}

static_assert(MAX_FUNCTION_FILES <= DRAWING_CURVE_FILES, "the drawing keeps room for every function's curve");

namespace {

// Draws function source's curve over the View in its colour on the raster:
// all of the picture's columns are answered first, in one go, then drawn;
// false when the check stopped it before it drew anything. Each run of
// visible columns is one curve of the drawing: its first column is plotted
// alone, every further one joined to the one before it. The columns' x are
// those trace_curve worked out for the View.
bool trace_function(const View& v, Display& d, int source, RedrawCheck& check) {
  if (source < 0 || source >= MAX_FUNCTION_FILES || source >= function_source_count()) return true;
  const FunctionReading* readings = source_readings(source, column_xs.data(), v.width, check);
  if (readings == nullptr) return false;
  bool pen_down = false;
  for (int px = 0; px < v.width; ++px) {
    const ColumnSample s = sample_of(v, readings[px].defined, readings[px].value);
    if (!s.visible) {
      pen_down = false;
      continue;
    }
    if (!pen_down) {
      begin_curve(d, CURVE_COLOURS[source]);
      pen_down = true;
    }
    add_curve_point(d, {static_cast<int16_t>(px), s.py, s.r});
  }
  return true;
}

}  // namespace

// The columns' x are worked out once a redraw, for every function source.
bool trace_curve(const View& v, Display& d, RedrawCheck& check) {
  column_xs.resize(static_cast<size_t>(v.width));
  for (int px = 0; px < v.width; ++px) column_xs[static_cast<size_t>(px)] = pixel_x(v, px);
  for (int source = 0; source < function_source_count(); ++source)
    if (!trace_function(v, d, source, check) || redraw_must_stop(check)) return false;
  return true;
}

void trace_curve(const View& v, Display& d) {
  RedrawCheck never = start_redraw_check(nullptr, nullptr);
  trace_curve(v, d, never);
}
