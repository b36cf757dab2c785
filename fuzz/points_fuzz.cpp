// Writes arbitrary bytes as one or several definition files (after a first
// byte that picks the interval and the cells) and finds their points of
// interest as the picture does. Whatever the files, the search ends, keeps
// to its limit, lists its points in x order inside the interval, and gives
// every root and intersection as one double or two adjacent ones.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "definition/function_source.h"
#include "definition/points.h"
#include "fixture_file.h"

namespace {

struct Interval {
  double lo, hi;
  int cells;
};

constexpr Interval INTERVALS[] = {
    {-10, 10, 640},
    {-3, 7, 97},
    {-1e-300, 1e-300, 64},
    {-1.7e308, 1.7e308, 640},
    {3.141592653589793, 3.1415926535897936, 8},
};

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void check_point(const PointOfInterest& p, const Interval& interval) {
  require(p.lo <= p.x && p.x <= p.hi && p.lo >= interval.lo && p.hi <= interval.hi);
  if (p.kind == PointKind::ROOT || p.kind == PointKind::INTERSECTION)
    require(p.lo == p.hi || std::nextafter(p.lo, HUGE_VAL) == p.hi);
  require((p.kind == PointKind::INTERSECTION) == (p.other >= 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Interval& interval = INTERVALS[data[0] % (sizeof INTERVALS / sizeof INTERVALS[0])];
  const int files = visit_input_files(data + 1, size - 1, MAX_FUNCTION_FILES, [](TextFile&) {});
  if (files < 0) return 0;
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> all;
    for (int k = 0; k < MAX_FUNCTION_FILES; ++k) all.push_back(fixture_path(k));
    return all;
  }();
  const char* names[MAX_FUNCTION_FILES];
  for (int k = 0; k < files; ++k) names[k] = paths[static_cast<size_t>(k)].c_str();
  set_definition_file_names(names, files);
  refresh_function_source();
  PointScratch scratch;
  std::vector<PointOfInterest> points;
  bool complete = true;
  constexpr size_t LIMIT = 1000;
  require(find_points({interval.lo, interval.hi, interval.cells, LIMIT}, scratch, points, complete));
  require(points.size() <= LIMIT + 1 && (!complete || points.size() <= LIMIT));
  for (size_t k = 0; k < points.size(); ++k) {
    check_point(points[k], interval);
    if (k > 0) require(points[k - 1].lo <= points[k].lo);
  }
  reset_function_source();
  return 0;
}
