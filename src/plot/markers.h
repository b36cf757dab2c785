// The marks of the points of interest on the picture: a small ring centred on
// the pixel of each root, extremum, intersection and y-intercept in view, in
// its curve's colour (white for an intersection). The points are found once
// per View and per change of the files, over the View's x range in one cell
// per column, and kept in the module's record; a redraw that changed neither
// only draws the rings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/display.h"
#include "base/view.h"
#include "definition/points.h"

// More points in view than this: none is marked, and the title says so.
constexpr int MAX_MARKED_POINTS = 1000;
constexpr int MARKER_RADIUS = 3;         // the ring's radius in pixels
constexpr int INTERSECTION_COLOUR = 15;  // white
constexpr int NEAR_MARKER_PIXELS = 6;    // the pointer names a point this near

// One ring: the point, and the pixel it is centred on.
struct Marker {
  PointOfInterest point;
  int px, py;
  uint8_t colour;
};

// The points as found for one View (the x range and the picture's size) and
// one generation of the functions; the module's state.
struct MarkerLayout {
  bool laid_out;  // the rest describes for_view and for_generation
  View for_view;
  uint64_t for_generation;
  bool too_many;    // more than MAX_MARKED_POINTS in view: none is marked
  bool unsearched;  // a file is beyond the snapshot's limits: its points are not looked for
  std::vector<Marker> markers;
  std::vector<PointOfInterest> points;  // scratch of the search
  PointScratch scratch;
};

// The rings for the View: worked out again only when the View's x range, its
// y range or its size, or the functions, have changed since the last call.
const MarkerLayout& lay_out_markers(const View& view);

// Draws the rings of the View's layout, clipped to the raster. Allocates nothing.
void draw_markers(const View& view, Display& d);

// The marked point nearest pixel (px, py), within NEAR_MARKER_PIXELS of it,
// or null; the layout must be up to date (a redraw with the points on).
const Marker* marker_near(const View& view, int px, int py);

// Forgets the layout, as at program start.
void reset_markers();
