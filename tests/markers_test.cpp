#include "plot/markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/display.h"
#include "base/drawing.h"
#include "definition/function_source.h"
#include "interaction/main_loop.h"
#include "interaction/title.h"
#include "interaction/view.h"
#include "scratch_folder.h"

namespace {

// pi to more digits than any double or extended holds: the reference.
constexpr long double PI = 3.14159265358979323846264338327950288L;

long calls = 0;

FunctionAnswer counted_sine(double x) {
  ++calls;
  return {true, std::sin(x)};
}

FunctionAnswer wiggle(double x) { return {true, std::sin(1 / x)}; }

// A sine of period 2.2 columns of the default View: a root and an extremum
// every 1.1 columns, more than 1000 in view.
FunctionAnswer dense_sine(double x) { return {true, std::sin(x * (640 / 20.0) * 3.141592653589793 / 1.1)}; }

struct Expected {
  PointKind kind;
  long double x, y;
};

// The points of sin over x from -10 to 10 in the default View, exactly.
std::vector<Expected> sine_points() {
  std::vector<Expected> points;
  for (int k = -3; k <= 3; ++k) {
    points.push_back({PointKind::ROOT, k * PI, 0});
    if (k == 0) points.push_back({PointKind::Y_INTERCEPT, 0, 0});
    if (k < 3)
      points.push_back(
          {(k % 2 == 0) ? PointKind::MAXIMUM : PointKind::MINIMUM, PI / 2 + k * PI, (k % 2 == 0) ? 1.0L : -1.0L});
  }
  return points;
}

class MarkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_markers();
    apply_default_view();
    view.points_on = 1;
  }
  void TearDown() override {
    set_test_function(nullptr);
    reset_markers();
    view.points_on = 0;
  }
};

// Each ring stands on a pixel nearest its point in the exact mapping of the
// default View: column (x + 10) 639 / 20, row (7.5 - y) 479 / 15.
TEST_F(MarkersTest, rings_stand_on_the_pixels_nearest_the_points) {
  set_test_function(counted_sine);
  redraw();
  const MarkerLayout& layout = lay_out_markers(view);
  const std::vector<Expected> want = sine_points();
  ASSERT_EQ(layout.markers.size(), want.size());
  ASSERT_FALSE(layout.too_many);
  const auto rings = std::count_if(display.drawing.items.begin(), display.drawing.items.end(),
                                   [](const DrawingItem& item) { return item.kind == DrawingKind::RING; });
  EXPECT_EQ(static_cast<size_t>(rings), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    const Marker& m = layout.markers[k];
    EXPECT_EQ(m.point.kind, want[k].kind);
    EXPECT_LE(std::fabs(m.px - (want[k].x + 10) * 639 / 20), 0.5L + 1e-6L);
    EXPECT_LE(std::fabs(m.py - (7.5L - want[k].y) * 479 / 15), 0.5L + 1e-6L);
    EXPECT_EQ(m.colour, 7);
    // The ring: its top, bottom, left and right pixels and a diagonal one.
    for (const auto& [dx, dy] : {std::pair{0, -3}, std::pair{0, 3}, std::pair{-3, 0}, std::pair{3, 0}, std::pair{2, 2}})
      EXPECT_EQ(raster_row(display, m.py + dy)[m.px + dx], 7) << dx << ", " << dy;
  }
}

// A redraw that changed neither the View nor the functions samples no more
// than one without the points; a zoom or another function searches again.
TEST_F(MarkersTest, points_are_found_once_per_view_and_per_function) {
  set_test_function(counted_sine);
  redraw();
  calls = 0;
  redraw();
  const long with_points = calls;
  view.points_on = 0;
  calls = 0;
  redraw();
  EXPECT_EQ(with_points, calls);
  view.points_on = 1;
  apply_key_command('.');
  calls = 0;
  redraw();
  EXPECT_GT(calls, 2 * with_points);
  set_test_function(wiggle);
  set_test_function(counted_sine);
  calls = 0;
  redraw();
  EXPECT_GT(calls, 2 * with_points);
}

// More than 1000 points in view: none is ringed, and the title says so.
TEST_F(MarkersTest, more_than_a_thousand_points_ring_none_and_the_title_says_so) {
  set_test_function(dense_sine);
  redraw();
  EXPECT_TRUE(lay_out_markers(view).too_many);
  EXPECT_TRUE(lay_out_markers(view).markers.empty());
  char title[TITLE_SIZE];
  format_read_out(view, false, 0, 0, title, sizeof title);
  EXPECT_NE(std::strstr(title, "more than 1000 points: none marked"), nullptr) << title;
  format_read_out(view, true, 100, 100, title, sizeof title);
  EXPECT_NE(std::strstr(title, "more than 1000 points: none marked"), nullptr) << title;
}

// A file of more than is kept in memory is answered by a scan of its text
// at every x, so its points are not looked for: none is ringed, and the
// title says why, as it says why for too many points.
TEST_F(MarkersTest, a_file_beyond_the_memory_kept_rings_none_and_the_title_says_so) {
  const ScratchFolder folder("markersbig", ScratchFolder::ENTER);
  std::string pieces;
  for (int k = 0; k < 4'200'000; ++k) pieces += "9,9\nx\n";
  write_file("curvplot.ini", pieces + "-9, 9\nsin(x)\n");
  std::string().swap(pieces);
  reset_function_source();
  redraw();
  EXPECT_TRUE(lay_out_markers(view).unsearched);
  EXPECT_TRUE(lay_out_markers(view).markers.empty());
  char title[TITLE_SIZE];
  format_read_out(view, true, 100, 100, title, sizeof title);
  EXPECT_NE(std::strstr(title, "points of a file beyond the memory kept not looked for"), nullptr) << title;
  write_file("curvplot.ini", "-9, 9\nsin(x)\n");
  redraw();
  EXPECT_FALSE(lay_out_markers(view).unsearched);
  EXPECT_FALSE(lay_out_markers(view).markers.empty());
  reset_function_source();
}

// sin(1/x) holds countless roots about 0; finding those of a view takes a
// few milliseconds, never a stall, zoomed in or not.
TEST_F(MarkersTest, countless_roots_do_not_stall_a_redraw) {
  set_test_function(wiggle);
  for (int zooms = 0; zooms < 12; ++zooms) {
    const auto start = std::chrono::steady_clock::now();
    redraw();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0) << zooms << " zooms";
    EXPECT_LE(lay_out_markers(view).markers.size(), static_cast<size_t>(MAX_MARKED_POINTS));
    apply_key_command('.');
  }
}

// The title names the ringed point within 6 pixels of the pointer, of the
// file it belongs to, with its x (and value) in the shortest text.
TEST_F(MarkersTest, the_title_names_the_point_near_the_pointer) {
  const ScratchFolder folder("markers", ScratchFolder::ENTER);
  write_file("sine.ini", ",\nsin(x)\n");
  write_file("cosine.ini", ",\ncos(x)\n");
  const char* names[] = {"sine.ini", "cosine.ini"};
  set_definition_file_names(names, 2);
  redraw();
  const Marker* crossing = nullptr;
  for (const Marker& m : lay_out_markers(view).markers)
    if (m.point.kind == PointKind::INTERSECTION && m.point.x > 0 && crossing == nullptr) crossing = &m;
  ASSERT_NE(crossing, nullptr);
  EXPECT_EQ(crossing->colour, INTERSECTION_COLOUR);
  char title[TITLE_SIZE];
  format_read_out(view, true, crossing->px + 4, crossing->py - 4, title, sizeof title);
  EXPECT_NE(std::strstr(title, "\u2014 intersection of sine.ini and cosine.ini: x = 0.7853981633974483, y = 0.7071"),
            nullptr)
      << title;
  format_read_out(view, true, crossing->px + 5, crossing->py - 5, title, sizeof title);
  EXPECT_EQ(std::strstr(title, "intersection"), nullptr) << title;
  set_definition_file_name(DEFINITION_FILE_NAME);
}

}  // namespace
