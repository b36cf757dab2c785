#include "plot/markers.h"

#include <cmath>

#include "base/drawing.h"
#include "plot/curve.h"

namespace {

static_assert(MAX_MARKED_POINTS <= DRAWING_RINGS, "the drawing keeps room for every ring");

MarkerLayout layout{};

bool is_marked(PointKind kind) { return kind != PointKind::BREAK; }

// The column whose x lies nearest the point's, and the row of its value, by
// the View's own mapping; false when that pixel is off the picture.
bool place(const View& view, const PointOfInterest& p, int& px, int& py) {
  const double column = static_cast<double>((Extended{p.x} - view.mX) / Extended{view.xscale});
  const double row = static_cast<double>(row_of_y(view, p.y));
  if (!(column > -0.5 && column < view.width - 0.5 && row >= 0 && row <= view.height - 1)) return false;
  px = static_cast<int>(round_half_up(column));
  py = static_cast<int>(round_half_up(row));
  return true;
}

uint8_t colour_of(const PointOfInterest& p) {
  if (p.kind == PointKind::INTERSECTION) return INTERSECTION_COLOUR;
  return static_cast<uint8_t>(CURVE_COLOURS[p.source]);
}

// Finds the points over the View's x range, one cell per column, and keeps
// those whose pixel is on the picture; a search stopped at its limit, or more
// than MAX_MARKED_POINTS on the picture, marks none. The search passes over a
// file beyond the snapshot's limits, and the layout says so.
void find_markers(const View& view) {
  layout.markers.clear();
  layout.too_many = false;
  layout.unsearched = false;
  for (int i = 0; i < function_source_count(); ++i) layout.unsearched = layout.unsearched || source_scans(i);
  bool complete = true;
  constexpr size_t SEARCH_LIMIT = 4 * MAX_MARKED_POINTS;
  if (!find_points({view.mX, view.MX, view.width, SEARCH_LIMIT}, layout.scratch, layout.points, complete)) return;
  layout.too_many = !complete;
  for (const PointOfInterest& p : layout.points) {
    int px = 0, py = 0;
    if (layout.too_many || !is_marked(p.kind) || !place(view, p, px, py)) continue;
    if (layout.markers.size() == MAX_MARKED_POINTS) {
      layout.too_many = true;
      break;
    }
    layout.markers.push_back({p, px, py, colour_of(p)});
  }
  if (layout.too_many) layout.markers.clear();
}

}  // namespace

const MarkerLayout& lay_out_markers(const View& view) {
  const uint64_t generation = function_source_generation();
  // The x range and the size decide the cells, the y range where the rings stand.
  if (layout.laid_out && same_frame(layout.for_view, view) && layout.for_generation == generation) return layout;
  layout.laid_out = true;
  layout.for_view = view;
  layout.for_generation = generation;
  layout.markers.reserve(MAX_MARKED_POINTS);
  find_markers(view);
  return layout;
}

void draw_markers(const View& view, Display& d) {
  for (const Marker& m : lay_out_markers(view).markers) add_ring(d, m.colour, m.px, m.py, MARKER_RADIUS);
}

const Marker* marker_near(const View& view, int px, int py) {
  const Marker* nearest = nullptr;
  int best = NEAR_MARKER_PIXELS * NEAR_MARKER_PIXELS;
  for (const Marker& m : lay_out_markers(view).markers) {
    const int distance = (m.px - px) * (m.px - px) + (m.py - py) * (m.py - py);
    if (distance <= best && (nearest == nullptr || distance < best)) {
      nearest = &m;
      best = distance;
    }
  }
  return nearest;
}

void reset_markers() { layout.laid_out = false; }
