// The picture at sizes from 64x48 to 4096x3072: the View, the curve, the grid
// and its axes compared pixel by pixel with the rules worked out here from
// their formulas at W x H (639 and 479 become W - 1 and H - 1), and the text
// at scale k, the default picture's text enlarged k times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "plot/grid.h"
#include "plot/legend.h"
#include "scratch_folder.h"

namespace {

const PictureSize SIZES[] = {{64, 48},    {65, 49},    {101, 77},    {639, 479},   {640, 480},   {641, 481},
                             {1001, 777}, {1280, 960}, {1920, 1080}, {2561, 1439}, {3840, 2160}, {4096, 3072}};

FunctionAnswer parabola(double x) { return {true, x * x / 4 - 3}; }
FunctionAnswer nowhere(double) { return {false, 0}; }

// The View of the default picture at W x H, by the formulas: x from -10 to 10,
// y from -Y to Y with Y = 10 H / W in one division of doubles, and the scales
// carried with a 64-bit significand and rounded to double.
struct ExpectedView {
  double mX, MX, mY, MY, xscale, yscale;
};

ExpectedView default_view_at(PictureSize size) {
  const double y = 10.0 * size.height / size.width;
  const double xscale = static_cast<double>((Extended{10.0} - -10.0) / Extended{size.width - 1.0});
  const double yscale = static_cast<double>(Extended{size.height - 1.0} / (Extended{y} - -y));
  return {-10, 10, -y, y, xscale, yscale};
}

// The row of column px's sample, or -1 when it is not on the picture.
int expected_row(const ExpectedView& v, int height, int px) {
  const double x = static_cast<double>(Extended{static_cast<double>(px)} * v.xscale + v.mX);
  const double r = static_cast<double>((Extended{v.MY} - parabola(x).value) * v.yscale);
  if (!(r >= 0 && r <= height - 1)) return -1;
  return static_cast<int>(r - std::floor(r) < 0.5 ? std::floor(r) : std::ceil(r));
}

// The colour of the grid line through pixel interval centred on c of width w
// in grid units (0: none): a multiple of the spacing lies in (c - w/2, c + w/2]
// when the floors of the two ends (rounded to double) differ; 0 strictly
// inside makes it an axis.
int line_colour(Extended c, double w, int axis_colour) {
  const Extended half = Extended{w} * 0.5;
  const double lo = static_cast<double>(c - half), hi = static_cast<double>(half + c);
  if (std::floor(lo) == std::floor(hi)) return 0;
  return (c - half) * (c + half) >= Extended{0.0} ? GRID_COLOUR : axis_colour;
}

class sizes : public testing::Test {
 protected:
  void TearDown() override { reset_program_state(); }
  // The default View at the size, drawn with the function given.
  void draw(PictureSize size, TestFunction f, bool grid) {
    reset_program_state(size);
    set_test_function(f);
    apply_default_view();
    view.grid_on = grid ? 1 : 0;
    redraw();
  }
  ScratchFolder folder_{"sizes", ScratchFolder::ENTER};
};

}  // namespace

TEST_F(sizes, the_default_view_keeps_plane_units_square) {
  for (const PictureSize size : SIZES) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    draw(size, nowhere, false);
    const ExpectedView want = default_view_at(size);
    EXPECT_EQ(view.mX, want.mX);
    EXPECT_EQ(view.MX, want.MX);
    EXPECT_EQ(view.mY, want.mY);
    EXPECT_EQ(view.MY, want.MY);
    EXPECT_EQ(view.xscale, want.xscale);
    EXPECT_EQ(view.yscale, want.yscale);
    EXPECT_EQ(display.width, size.width);
    EXPECT_EQ(display.height, size.height);
    EXPECT_EQ(display.pixels.size(), static_cast<size_t>(size.width) * size.height);
  }
  EXPECT_EQ(default_view_at({640, 480}).MY, 7.5);
}

// Every visible sample's pixel is lit; every lit pixel of a column lies
// between its own row and its neighbours' (the joins), and a column with no
// visible sample near it is dark.
TEST_F(sizes, the_curve_has_a_sample_in_every_column) {
  for (const PictureSize size : SIZES) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    draw(size, parabola, false);
    const ExpectedView v = default_view_at(size);
    std::vector<int> rows(static_cast<size_t>(size.width));
    for (int px = 0; px < size.width; ++px) rows[static_cast<size_t>(px)] = expected_row(v, size.height, px);
    int wrong = 0, samples = 0;
    for (int px = 0; px < size.width; ++px) {
      const int row = rows[static_cast<size_t>(px)];
      int lo = row >= 0 ? row : size.height, hi = row;
      for (const int neighbour : {px - 1, px + 1}) {
        if (neighbour < 0 || neighbour >= size.width || row < 0) continue;
        const int other = rows[static_cast<size_t>(neighbour)];
        if (other >= 0) lo = std::min(lo, other), hi = std::max(hi, other);
      }
      if (row >= 0) {
        ++samples;
        if (raster_row(display, row)[px] != CURVE_COLOUR && wrong++ < 3) ADD_FAILURE() << "no sample at " << px;
      }
      for (int py = 0; py < size.height; ++py) {
        const int colour = raster_row(display, py)[px];
        const bool may_be_lit = py >= lo && py <= hi;
        if (colour != 0 && (colour != CURVE_COLOUR || !may_be_lit) && wrong++ < 3)
          ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << colour;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(samples, size.width / 4);
  }
}

// Each pixel is the colour of its row's line, else of its column's, else
// black: every column and row is tested by the rule of the pixel's interval.
TEST_F(sizes, the_grid_and_axes_are_where_the_rules_put_them) {
  for (const PictureSize size : SIZES) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    draw(size, nowhere, true);
    const ExpectedView v = default_view_at(size);
    const double w = v.xscale;  // GX = GY = 1
    const double h = static_cast<double>(1 / Extended{v.yscale});
    std::vector<int> columns(static_cast<size_t>(size.width)), rows(static_cast<size_t>(size.height));
    for (int px = 0; px < size.width; ++px) {
      const Extended c{static_cast<double>(Extended{static_cast<double>(px)} * v.xscale + v.mX)};
      columns[static_cast<size_t>(px)] = line_colour(c, w, Y_AXIS_COLOUR);
    }
    for (int py = 0; py < size.height; ++py) {
      const Extended c{static_cast<double>(v.MY - py / Extended{v.yscale})};
      rows[static_cast<size_t>(py)] = line_colour(c, h, X_AXIS_COLOUR);
    }
    EXPECT_EQ(std::count(columns.begin(), columns.end(), Y_AXIS_COLOUR), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), X_AXIS_COLOUR), 1);
    // x = -10 ... 10 each in a column, one of them sometimes in two.
    EXPECT_GE(std::count(columns.begin(), columns.end(), GRID_COLOUR), 20);
    int wrong = 0;
    for (int py = 0; py < size.height; ++py)
      for (int px = 0; px < size.width; ++px) {
        const int row = rows[static_cast<size_t>(py)];
        const int want = row != 0 ? row : columns[static_cast<size_t>(px)];
        const int found = raster_row(display, py)[px];
        if (found != want && wrong++ < 3)
          ADD_FAILURE() << "(" << px << ", " << py << ") is " << found << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// At k = 2 the questions' screen and the legend are the default picture's
// enlarged twice, from the top left corner and against the top right one.
TEST_F(sizes, text_at_scale_k_is_the_default_text_enlarged) {
  ASSERT_EQ(text_scale(PictureSize{1279, 960}), 1);
  ASSERT_EQ(text_scale(PictureSize{1280, 959}), 1);
  ASSERT_EQ(text_scale(PictureSize{1280, 960}), 2);
  ASSERT_EQ(text_scale(PictureSize{8192, 1440}), 3);
  ASSERT_EQ(text_scale(PictureSize{64, 48}), 1);
  const char* answers = "n\n5, 5, -5, -5\n1, 0.5, 0.5\n";
  run_headless_dialogue(answers, {640, 480});
  const std::vector<uint8_t> small = display.pixels;
  EXPECT_GT(std::count(small.begin(), small.end(), 7), 1000) << "the questions are on the screen";
  run_headless_dialogue(answers, {1301, 977});
  int wrong = 0;
  for (int y = 0; y < 977; ++y)
    for (int x = 0; x < 1301; ++x) {
      const int want = x < 1280 && y < 960 ? small[static_cast<size_t>(y / 2) * 640 + x / 2] : 0;
      if (raster_row(display, y)[x] != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "pixels of the questions' screen";

  const char* names[] = {"first.ini", "a rather longer name.ini"};
  set_definition_file_names(names, 2);
  draw({640, 480}, nowhere, false);
  const PixelBox one = legend_rectangle(view);
  const std::vector<uint8_t> legend = display.pixels;
  set_definition_file_names(names, 2);
  draw({1283, 999}, nowhere, false);
  const PixelBox two = legend_rectangle(view);
  ASSERT_TRUE(!is_empty(one) && !is_empty(two));
  EXPECT_EQ(two.right, 1283 - 1 - 8);
  EXPECT_EQ(two.top, 8);
  EXPECT_EQ(two.right - two.left + 1, 2 * (one.right - one.left + 1));
  EXPECT_EQ(two.bottom - two.top + 1, 2 * (one.bottom - one.top + 1));
  wrong = 0;
  for (int y = two.top; y <= two.bottom; ++y)
    for (int x = two.left; x <= two.right; ++x) {
      const size_t at = static_cast<size_t>(one.top + (y - two.top) / 2) * 640 + one.left + (x - two.left) / 2;
      if (raster_row(display, y)[x] != legend[at]) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "pixels of the legend";
  set_definition_file_name(DEFINITION_FILE_NAME);
}

// A clear, by columns after a sparse picture or whole after a dense one,
// leaves nothing of what was drawn: the curve, the grid, the numbers, the
// points' rings and the legend.
TEST_F(sizes, a_clear_leaves_nothing_of_the_picture_before) {
  const char* names[] = {"first.ini", "second.ini"};
  for (const bool dense : {false, true}) {
    for (const PictureSize size : {PictureSize{640, 480}, PictureSize{1921, 1081}}) {
      SCOPED_TRACE(std::to_string(size.width) + (dense ? " dense" : " sparse"));
      set_definition_file_names(names, dense ? 2 : 1);
      draw(size, parabola, dense);
      view.numbers_on = dense ? 1 : 0;
      view.points_on = 1;
      redraw();
      EXPECT_GT(std::count_if(display.pixels.begin(), display.pixels.end(), [](uint8_t c) { return c != 0; }), 100);
      clear_screen(display);
      EXPECT_EQ(std::count_if(display.pixels.begin(), display.pixels.end(), [](uint8_t c) { return c != 0; }), 0);
    }
  }
  set_definition_file_name(DEFINITION_FILE_NAME);
}
