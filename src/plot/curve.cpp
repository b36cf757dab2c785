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
  if (!f.defined) return {false, 0};
  const double r = static_cast<double>(row_of_y(v, f.value));
  // The test is made before rounding, and fails for a NaN.
  if (!(r >= 0 && r <= v.height - 1)) return {false, 0};
  return {true, static_cast<int16_t>(round_half_up(r))};
}

double round_half_up(double r) {
  const double f = std::floor(r);
  return r - f < 0.5 ? f : std::ceil(r);
}

// The first column of a run is plotted alone; every further column is joined
// to the one before it, however far apart their rows are.
void trace_function(const View& v, Display& d, int source) {
  if (source < 0 || source >= MAX_FUNCTION_FILES) return;
  set_colour(d, CURVE_COLOURS[source]);
  bool pen_down = false;
  for (int px = 0; px < v.width; ++px) {
    const ColumnSample s = sample_column(v, static_cast<int16_t>(px), source);
    if (!s.visible) {
      pen_down = false;
      continue;
    }
    if (!pen_down) {
      move_to(d, px, s.py);
      pen_down = true;
    }
    line_to(d, px, s.py);
  }
}

void trace_curve(const View& v, Display& d) {
  for (int source = 0; source < function_source_count(); ++source) trace_function(v, d, source);
}
