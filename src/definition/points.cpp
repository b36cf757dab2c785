#include "definition/points.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/extended.h"
#include "definition/function_source.h"

namespace {

// The function searched: one file's f, or the difference of two files' f
// (formed in double) for their intersections.
struct Searched {
  int first;
  int second;  // -1: the first file alone
};

// f at one x: a NaN counts as undefined, as it has no sign and no order.
struct Reading {
  bool defined;
  double value;
  int64_t piece;  // the answering piece (both files' pieces for a difference)
};

Reading read(const Searched& f, double x) {
  const FunctionReading a = source_reading(f.first, x);
  if (!a.defined || std::isnan(a.value)) return {false, 0, 0};
  if (f.second < 0) return {true, a.value, a.piece};
  const FunctionReading b = source_reading(f.second, x);
  const double difference = a.value - b.value;
  if (!b.defined || std::isnan(difference)) return {false, 0, 0};
  return {true, difference, a.piece * (int64_t{1} << 32) + b.piece};
}

// The smallest bound at or above x of a piece of either file.
double boundary_from(const Searched& f, double x) {
  const double first = source_boundary_from(f.first, x);
  return f.second < 0 ? first : std::min(first, source_boundary_from(f.second, x));
}

// The doubles in order as whole numbers: the key of the next double up is one
// more; -0 and +0 share the key 0.
int64_t ordered_key(double x) {
  int64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits >= 0 ? bits : INT64_MIN - bits;
}

double from_key(int64_t key) {
  const int64_t bits = key >= 0 ? key : INT64_MIN - key;
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// How many doubles up from a to b (a < b), without overflow.
uint64_t key_distance(double a, double b) {
  return static_cast<uint64_t>(ordered_key(b)) - static_cast<uint64_t>(ordered_key(a));
}

// The double whose key is `steps` above a's.
double key_step(double a, uint64_t steps) {
  return from_key(static_cast<int64_t>(static_cast<uint64_t>(ordered_key(a)) + steps));
}

double next_up(double x) { return std::nextafter(x, HUGE_VAL); }
double next_down(double x) { return std::nextafter(x, -HUGE_VAL); }

// The end of cell i of n: the double nearest lo + i (hi - lo) / n, formed
// with a 64-bit significand and rounded once.
double cell_end(double lo, double hi, int i, int n) {
  if (i == 0) return lo;
  if (i == n) return hi;
  return static_cast<double>(Extended{lo} + (Extended{hi} - lo) * Extended{i} / Extended{n});
}

// One search of one function over the samples in the scratch memory.
struct Walk {
  const PointSearch& search;
  PointScratch& s;
  std::vector<PointOfInterest>& points;
  Searched f;
  bool full;  // more points than the limit
};

void add_point(Walk& w, PointKind kind, double lo, double hi, double x, double y) {
  if (w.full) return;
  w.points.push_back({kind, w.f.first, w.f.second, lo, hi, x, y});
  w.full = w.points.size() > w.search.limit;
}

void add_sample(Walk& w, double x) {
  const Reading r = read(w.f, x);
  w.s.xs.push_back(x);
  w.s.values.push_back(r.value);
  w.s.pieces.push_back(r.piece);
  w.s.defined.push_back(r.defined ? 1 : 0);
  w.s.bounds.push_back(boundary_from(w.f, x));
}

// Between two cell ends a < b, the doubles beside the bounds of pieces that
// cut the cell, so that each stretch of it in one piece is a cell of its own:
// beside a or b when it is a bound itself, and beside the one bound strictly
// inside. With more inside, the ends stay apart (their bounds differ) and
// nothing in between is looked at.
void add_samples_beside_bounds(Walk& w, double a, double b) {
  double beside[4];
  int count = 0;
  if (boundary_from(w.f, a) == a) beside[count++] = next_up(a);
  const double bound = boundary_from(w.f, next_up(a));
  if (bound < b && !(boundary_from(w.f, next_up(bound)) < b)) {
    beside[count++] = next_down(bound);
    beside[count++] = next_up(bound);
  }
  if (boundary_from(w.f, b) == b) beside[count++] = next_down(b);
  double last = a;
  for (int k = 0; k < count; ++k)
    if (beside[k] > last && beside[k] < b) {
      add_sample(w, beside[k]);
      last = beside[k];
    }
}

void sample_the_cells(Walk& w) {
  PointScratch& s = w.s;
  s.xs.clear();
  s.values.clear();
  s.pieces.clear();
  s.defined.clear();
  s.bounds.clear();
  for (size_t i = 0; i < s.ends.size(); ++i) {
    if (i > 0 && !(s.ends[i] > s.ends[i - 1])) continue;
    if (i > 0) add_samples_beside_bounds(w, s.ends[i - 1], s.ends[i]);
    add_sample(w, s.ends[i]);
  }
  s.broken.assign(s.xs.size(), 0);
}

// Cell j, from sample j to sample j + 1, lies in one piece where f is defined.
bool linked(const PointScratch& s, size_t j) {
  return j + 1 < s.xs.size() && s.defined[j] && s.defined[j + 1] && s.pieces[j] == s.pieces[j + 1] &&
         s.bounds[j] > s.xs[j + 1];
}

bool opposite_signs(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

// The outermost zero of f from z towards n (f(z) == 0, f(n) != 0), by
// bisection over the doubles between them.
double edge_of_zeros(const Searched& f, double z, double n) {
  while (key_distance(std::min(z, n), std::max(z, n)) > 1) {
    const double lo = std::min(z, n);
    const double m = key_step(lo, key_distance(lo, std::max(z, n)) / 2);
    const Reading r = read(f, m);
    if (r.defined && r.value == 0) z = m;
    else n = m;
  }
  return z;
}

// The middle of the stretch of doubles where f is 0 around x (f(x) == 0),
// between left and right where f is not: x itself when that stretch is one
// double, as at most roots; 0 for x*x, which is 0 wherever its square is
// too small for a double.
double centre_of_zeros(const Searched& f, double left, double x, double right) {
  const double lo = edge_of_zeros(f, x, left), hi = edge_of_zeros(f, x, right);
  if (lo == hi) return x;
  const double middle = static_cast<double>((Extended{lo} + hi) / 2);
  const Reading r = read(f, middle);
  return r.defined && r.value == 0 ? middle : x;
}

// A zero of f at x went towards 0: f at the doubles beside x is smaller in
// magnitude than `around` (the larger of the values at the cell's ends). A
// failing division, which f answers with 0, is beside values that grew.
bool zero_went_towards_zero(const Searched& f, double x, double around) {
  for (const double beside : {next_down(x), next_up(x)}) {
    const Reading r = read(f, beside);
    if (r.defined && !(std::fabs(r.value) < around)) return false;
  }
  return true;
}

// The root, or the break, of the sign change in the cell from a to b.
void bisect_cell(Walk& w, size_t cell) {
  const PointScratch& s = w.s;
  double a = s.xs[cell], b = s.xs[cell + 1];
  double fa = s.values[cell], fb = s.values[cell + 1];
  double around = std::max(std::fabs(fa), std::fabs(fb));
  // A cell of two adjacent doubles tells nothing by itself: the samples
  // beside it in its piece say whether f went towards 0 there.
  if (key_distance(a, b) == 1) {
    if (cell > 0 && linked(s, cell - 1)) around = std::max(around, std::fabs(s.values[cell - 1]));
    if (linked(s, cell + 1)) around = std::max(around, std::fabs(s.values[cell + 2]));
  }
  while (key_distance(a, b) > 1) {
    const double m = key_step(a, key_distance(a, b) / 2);
    const Reading r = read(w.f, m);
    if (!r.defined) return;
    if (r.value == 0) {
      if (zero_went_towards_zero(w.f, m, around)) {
        const double x = centre_of_zeros(w.f, a, m, b);
        add_point(w, PointKind::ROOT, x, x, x, 0);
      } else {
        w.s.broken[cell] = 1;
        add_point(w, PointKind::BREAK, next_down(m), next_up(m), m, 0);
      }
      return;
    }
    if ((r.value < 0) == (fa < 0)) {
      a = m;
      fa = r.value;
    } else {
      b = m;
      fb = r.value;
    }
  }
  if (std::max(std::fabs(fa), std::fabs(fb)) < around) {
    const bool lo_nearer = std::fabs(fa) <= std::fabs(fb);
    add_point(w, PointKind::ROOT, a, b, lo_nearer ? a : b, lo_nearer ? fa : fb);
  } else {
    w.s.broken[cell] = 1;
    add_point(w, PointKind::BREAK, a, b, a, fa);
  }
}

// A sample where f is exactly 0 between two linked neighbours (so inside the
// interval): a root when f went towards 0 there; a break when it did not and
// f changes sign across it.
void judge_zero_sample(Walk& w, size_t j) {
  const PointScratch& s = w.s;
  if (j == 0 || !linked(s, j - 1) || !linked(s, j)) return;  // the end of a piece: nothing beyond to tell by
  const double before = s.values[j - 1], after = s.values[j + 1];
  if (before == 0 || after == 0) return;  // f is 0 on a stretch: no isolated root
  const double x = s.xs[j];
  if (zero_went_towards_zero(w.f, x, std::max(std::fabs(before), std::fabs(after)))) {
    const double centre = centre_of_zeros(w.f, s.xs[j - 1], x, s.xs[j + 1]);
    add_point(w, PointKind::ROOT, centre, centre, centre, 0);
    return;
  }
  w.s.broken[j - 1] = 1;
  w.s.broken[j] = 1;
  if (opposite_signs(before, after)) add_point(w, PointKind::BREAK, next_down(x), next_up(x), x, 0);
}

void find_roots_and_breaks(Walk& w) {
  for (size_t j = 0; j < w.s.xs.size() && !w.full; ++j) {
    if (w.s.defined[j] && w.s.values[j] == 0) judge_zero_sample(w, j);
    if (linked(w.s, j) && opposite_signs(w.s.values[j], w.s.values[j + 1])) bisect_cell(w, j);
  }
}

// The best x of a golden-section search for a minimum (or a maximum) in
// [a, b], with f at it; it starts from the sample between them. The search
// runs over the doubles' keys, so it ends however small the values are.
struct Extremum {
  double x;
  double value;
};

Extremum refine_extremum(const Searched& f, double a, double b, Extremum best, bool maximum) {
  constexpr double GOLDEN_CUT = 0.3819660112501051;  // 1 - 1/phi
  const auto better = [maximum](double v, double than) { return maximum ? v > than : v < than; };
  while (key_distance(a, b) > 4) {
    const uint64_t cut =
        std::max<uint64_t>(1, static_cast<uint64_t>(static_cast<double>(key_distance(a, b)) * GOLDEN_CUT));
    const double c = key_step(a, cut), d = key_step(a, key_distance(a, b) - cut);
    const Reading rc = read(f, c), rd = read(f, d);
    if (!rc.defined || !rd.defined) break;
    if (better(rc.value, best.value)) best = {c, rc.value};
    if (better(rd.value, best.value)) best = {d, rd.value};
    if (rc.value == rd.value) break;
    if (better(rc.value, rd.value)) b = d;
    else a = c;
  }
  // The last few doubles are all looked at, so that a minimum of exactly 0
  // at one of them is seen.
  if (key_distance(a, b) <= 4)
    for (double x = next_up(a); x < b; x = next_up(x)) {
      const Reading r = read(f, x);
      if (r.defined && better(r.value, best.value)) best = {x, r.value};
    }
  return best;
}

// Whether f jumps within a few doubles of x: a value there differs from f(x)
// by more than `step`, half the smaller rise from the middle sample to the
// cell ends beside it. A smooth extremum changes by far less over a few ulps
// than over a cell; a search drawn to a jump (x - floor(x) at a whole x)
// meets the jump itself.
bool jumps_near(const Searched& f, double x, double value, double step) {
  double y = x;
  for (int k = 0; k < 4; ++k) y = next_down(y);
  for (int k = 0; k < 9; ++k, y = next_up(y)) {
    const Reading r = read(f, y);
    if (r.defined && std::fabs(r.value - value) > step) return true;
  }
  return false;
}

void find_extrema(Walk& w) {
  const PointScratch& s = w.s;
  for (size_t j = 1; j + 1 < s.xs.size() && !w.full; ++j) {
    if (!linked(s, j - 1) || !linked(s, j) || s.broken[j - 1] || s.broken[j]) continue;
    const double before = s.values[j - 1], here = s.values[j], after = s.values[j + 1];
    const bool minimum = before > here && here < after, maximum = before < here && here > after;
    if (!minimum && !maximum) continue;
    Extremum e = refine_extremum(w.f, s.xs[j - 1], s.xs[j + 1], {s.xs[j], here}, maximum);
    if (jumps_near(w.f, e.x, e.value, std::min(std::fabs(before - here), std::fabs(after - here)) / 2)) continue;
    if (e.value == 0) e.x = centre_of_zeros(w.f, s.xs[j - 1], e.x, s.xs[j + 1]);
    const bool intersection = w.f.second >= 0;
    if (!intersection) add_point(w, minimum ? PointKind::MINIMUM : PointKind::MAXIMUM, e.x, e.x, e.x, e.value);
    // A zero at the sample itself was taken as a root already.
    if (e.value == 0 && here != 0)
      add_point(w, intersection ? PointKind::INTERSECTION : PointKind::ROOT, e.x, e.x, e.x, 0);
  }
}

// The roots of a difference are the intersections, with the first file's f;
// its breaks are no points of either file.
void turn_roots_into_intersections(Walk& w, size_t from) {
  size_t kept = from;
  for (size_t k = from; k < w.points.size(); ++k) {
    PointOfInterest p = w.points[k];
    if (p.kind == PointKind::BREAK) continue;
    p.kind = PointKind::INTERSECTION;
    p.y = source_reading(p.source, p.x).value;
    w.points[kept++] = p;
  }
  w.points.resize(kept);
}

void search_function(Walk& w) {
  const size_t from = w.points.size();
  sample_the_cells(w);
  find_roots_and_breaks(w);
  find_extrema(w);
  if (w.f.second >= 0) turn_roots_into_intersections(w, from);
  if (w.f.second < 0 && w.search.lo < 0 && 0 < w.search.hi && !w.full) {
    const Reading r = read(w.f, 0.0);
    if (r.defined) add_point(w, PointKind::Y_INTERCEPT, 0.0, 0.0, 0.0, r.value);
  }
}

// A file answered by the scan of its text would be read again at every
// sample of the search: its points are not looked for.
bool scans(const Searched& f) { return source_scans(f.first) || (f.second >= 0 && source_scans(f.second)); }

bool comes_before(const PointOfInterest& p, const PointOfInterest& q) {
  if (p.lo != q.lo) return p.lo < q.lo;
  if (p.kind != q.kind) return p.kind < q.kind;
  if (p.source != q.source) return p.source < q.source;
  return p.other < q.other;
}

bool well_formed(const PointSearch& search) {
  return std::isfinite(search.lo) && std::isfinite(search.hi) && search.lo < search.hi && search.cells >= 2 &&
         search.cells <= MAX_POINT_CELLS;
}

}  // namespace

// Every file alone first, then every pair; the search stops as soon as the
// points found pass the limit, so a view of countless roots costs little.
bool find_points(const PointSearch& search, PointScratch& scratch, std::vector<PointOfInterest>& points,
                 bool& complete) {
  points.clear();
  complete = true;
  if (!well_formed(search)) return false;
  scratch.ends.resize(static_cast<size_t>(search.cells) + 1);
  for (int i = 0; i <= search.cells; ++i)
    scratch.ends[static_cast<size_t>(i)] = std::max(cell_end(search.lo, search.hi, i, search.cells),
                                                    i > 0 ? scratch.ends[static_cast<size_t>(i - 1)] : search.lo);
  Walk walk{search, scratch, points, {0, -1}, false};
  const int count = function_source_count();
  for (int first = 0; first < count && !walk.full; ++first)
    for (int second = -1; second < count && !walk.full; ++second) {
      if (second >= 0 && second <= first) continue;
      walk.f = {first, second};
      if (!scans(walk.f)) search_function(walk);
    }
  complete = !walk.full;
  if (points.size() > search.limit + 1) points.resize(search.limit + 1);
  std::sort(points.begin(), points.end(), comes_before);
  return true;
}
