// Points of interest of the plotted functions: roots, breaks, extrema, the
// intersections of two files and the y-intercept, found in an open interval of
// x cut into equal cells, from the function sources' own answers (the same
// snapshots the curves are traced from), so that a point lies where the
// curve's own f says.
//
// The rules: a cell whose end values have opposite signs is bisected over the
// doubles (the midpoint of their bit patterns) until its ends are adjacent
// doubles or f is exactly 0 at one; it holds a root when the values at the
// final bracket are smaller in magnitude than the larger at the cell's ends,
// and a break (a pole, a jump) otherwise. Three cell ends that go down then up
// (or up then down) hold a minimum (maximum), refined by golden-section search
// until its bracket is 4 ulps wide or the values at its two points are equal;
// a minimum or maximum of value 0 is also a root of even order, and one the
// search finds at a jump of f is none. A cell never
// bridges two pieces or a place where f is undefined: it is split at the one
// bound of a piece inside it, or passed over when more lie inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class PointKind : uint8_t {
  ROOT,   // f changes sign towards 0 there, or is 0 at a double
  BREAK,  // f changes sign by a pole or a jump: not a root
  MINIMUM,
  MAXIMUM,
  INTERSECTION,  // f of one file minus f of another is a root there
  Y_INTERCEPT,   // f(0)
};

struct PointOfInterest {
  PointKind kind;
  int source;  // the file's function source; an intersection's first file
  int other;   // an intersection's second file; -1 for every other kind
  double lo;   // a bracket of adjacent doubles that holds the point, or
  double hi;   // lo == hi == x where the point is that double itself
  double x;    // the double the point stands at: of a bracket, the end nearer 0 in f
  double y;    // f(x); for an intersection, the first file's f(x)
};

// Where points are looked for: the open interval (lo, hi), cut into `cells`
// equal cells whose ends are the doubles nearest lo + i * (hi - lo) / cells.
struct PointSearch {
  double lo;
  double hi;
  int cells;     // 2 or more
  size_t limit;  // the search stops once it has found more points than this
};

// The most cells a search takes.
constexpr int MAX_POINT_CELLS = 1000000;

// Scratch memory a search reuses, so that a search of the same size as the
// last allocates nothing.
struct PointScratch {
  std::vector<double> ends;  // the cells' ends
  std::vector<double> xs;    // the samples of one function: the ends and the doubles beside its bounds
  std::vector<double> values;
  std::vector<double> bounds;  // per sample, the smallest bound at or above it
  std::vector<int64_t> pieces;
  std::vector<uint8_t> defined;
  std::vector<uint8_t> broken;  // per cell, a break was found in it
};

// What a search found, in x order (ties: roots, breaks, extrema, intersections,
// the y-intercept; then by file); `complete` is false when it stopped at the
// limit. Every file of the function source is searched, and every pair of
// files for intersections, but for a file beyond the snapshot's limits, which
// is answered by a scan of its text at every x. Returns false, finding
// nothing, for a search that is not well formed (lo < hi finite,
// 2 <= cells <= MAX_POINT_CELLS).
bool find_points(const PointSearch& search, PointScratch& scratch, std::vector<PointOfInterest>& points,
                 bool& complete);
