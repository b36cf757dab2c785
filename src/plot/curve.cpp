#include "plot/curve.h"

#include <cmath>

#include "base/display.h"
#include "base/view.h"
#include "definition/function_source.h"

ColumnSample sample_column(const View& v, int16_t px, int source) {
  // The x passed to the function is rounded to double; the row is computed in
  // extended precision and rounded once.
  const double x = static_cast<double>(column_x(v, px));
  const FunctionAnswer f = source_value(source, x);
  if (!f.defined) return {false, 0, 0};
  const double r = static_cast<double>(row_of_y(v, f.value));
  // The test is made before rounding, and fails for a NaN.
  if (!(r >= 0 && r <= v.height - 1)) return {false, 0, 0};
  return {true, static_cast<int16_t>(round_half_up(r)), r};
}

double round_half_up(double r) {
  const double f = std::floor(r);
  return r - f < 0.5 ? f : std::ceil(r);
}

static_assert(MAX_FUNCTION_FILES <= DRAWING_CURVE_FILES, "the drawing keeps room for every function's curve");

// Each run of visible columns is one curve of the drawing: its first column
// is plotted alone, every further one joined to the one before it.
void trace_function(const View& v, Display& d, int source) {
  if (source < 0 || source >= MAX_FUNCTION_FILES) return;
  bool pen_down = false;
  for (int px = 0; px < v.width; ++px) {
    const ColumnSample s = sample_column(v, static_cast<int16_t>(px), source);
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
}

void trace_curve(const View& v, Display& d) {
  for (int source = 0; source < function_source_count(); ++source) trace_function(v, d, source);
}
