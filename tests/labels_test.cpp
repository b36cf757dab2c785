// The numbers on the picture, read back from the raster with glyphs this test
// takes from the font file itself: every label must say a number that, added
// to the offset's as exact decimals, lies in its tick's column (or row), in
// order, in one notation along its axis, apart from its neighbours, inside the
// picture and clear of the legend, over a table of views the keys reach and
// views a few ulps wide.
#include "plot/labels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "plot/grid.h"
#include "plot/legend.h"
#include "scratch_folder.h"

namespace {

using Glyph = std::vector<uint8_t>;

// The glyphs of the characters a number is written with, from the PSF1 file.
std::map<char, Glyph> read_number_glyphs(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) return {};
  const int height = data[3], count = (data[2] & 1) != 0 ? 512 : 256;
  std::map<char, Glyph> glyphs;
  size_t at = 4 + static_cast<size_t>(count * height);
  // The Unicode table: for each glyph, 16-bit code points up to 0xFFFF.
  for (int g = 0; g < count && at + 1 < data.size(); ++g) {
    for (; at + 1 < data.size(); at += 2) {
      const unsigned code = data[at] | data[at + 1] << 8;
      if (code == 0xFFFF) break;
      const char c = static_cast<char>(code);
      if (code < 128 && std::strchr("0123456789.-+e", c) != nullptr && glyphs.count(c) == 0)
        glyphs[c] = Glyph(data.begin() + 4 + g * height, data.begin() + 4 + (g + 1) * height);
    }
    at += 2;
  }
  return glyphs;
}

const std::map<char, Glyph>& number_glyphs() {
  static const std::map<char, Glyph> glyphs = read_number_glyphs(LABEL_FONT_PSF);
  return glyphs;
}

// The text scale of the picture: each font pixel a k x k block.
int scale() { return text_scale(view); }

// The character whose glyph is drawn in the cell at (left, top): set pixels
// in the label colour, the rest black; '?' when no glyph matches.
char read_cell(int left, int top) {
  const int k = scale();
  for (const auto& [c, glyph] : number_glyphs()) {
    bool same = true;
    for (int y = 0; y < 8 * k && same; ++y)
      for (int x = 0; x < 8 * k && same; ++x) {
        const bool set = (glyph[y / k] & (0x80 >> (x / k))) != 0;
        same = raster_row(display, top + y)[left + x] == (set ? LABEL_COLOUR : 0);
      }
    if (same) return c;
  }
  return '?';
}

// The text in the box, read cell by cell; the margin round it, k pixels
// wide, must be black.
std::string read_box(const PixelBox& box) {
  const int k = scale();
  std::string text;
  for (int left = box.left; left + 8 * k - 1 <= box.right; left += 8 * k) text += read_cell(left, box.top);
  for (int y = box.top - k; y <= box.bottom + k; ++y)
    for (int x = box.left - k; x <= box.right + k; ++x)
      if ((y < box.top || y > box.bottom || x < box.left || x > box.right) && raster_row(display, y)[x] != 0)
        return "(margin)";
  return text;
}

// ---- Exact decimals ----------------------------------------------------------
// A reader adds the offset's text and a label's text as decimals, exactly;
// the test does the same, with numbers as digit strings, and compares the sum
// with the exact decimal expansion of the pixel's edges.

struct ExactDecimal {
  bool negative;
  std::string digits;  // without leading zeros; empty for 0
  int exponent;        // of the last digit
};

ExactDecimal normalised(ExactDecimal d) {
  const size_t lead = d.digits.find_first_not_of('0');
  d.digits = lead == std::string::npos ? "" : d.digits.substr(lead);
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  if (d.digits.empty()) d = {false, "", 0};
  return d;
}

// "-1.25e-07", "+1e9", "0.001", "1000", as written.
ExactDecimal parse_decimal(const std::string& text) {
  ExactDecimal d{false, "", 0};
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') d.negative = text[i++] == '-';
  bool after_point = false;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    d.digits += text[i];
    if (after_point) --d.exponent;
  }
  if (i < text.size()) d.exponent += std::stoi(text.substr(i + 1));
  return normalised(d);
}

ExactDecimal add(const ExactDecimal& a, const ExactDecimal& b);

// The exact expansion of a double, which printf writes when asked for enough digits.
ExactDecimal exact_double(double v) {
  std::vector<char> text(1300);
  std::snprintf(text.data(), text.size(), "%.1150e", v);
  return parse_decimal(text.data());
}

// The exact value of an extended number: its high and low doubles (the low
// one the few bits the high one leaves) add up to it exactly.
ExactDecimal exact_value(Extended x) {
  const double high = static_cast<double>(x), low = static_cast<double>(x - Extended{high});
  return add(exact_double(high), exact_double(low));
}

// The digits of d with exponent lowered to `exponent`.
std::string digits_at(const ExactDecimal& d, int exponent) {
  return d.digits + std::string(static_cast<size_t>(d.exponent - exponent), '0');
}

int compare_magnitudes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

ExactDecimal add(const ExactDecimal& a, const ExactDecimal& b) {
  if (a.digits.empty()) return b;
  if (b.digits.empty()) return a;
  const int exponent = std::min(a.exponent, b.exponent);
  std::string x = digits_at(a, exponent), y = digits_at(b, exponent);
  const size_t width = std::max(x.size(), y.size()) + 1;
  x.insert(0, width - x.size(), '0');
  y.insert(0, width - y.size(), '0');
  const bool same_sign = a.negative == b.negative;
  const bool x_larger = compare_magnitudes(x, y) >= 0;
  const std::string& big = x_larger ? x : y;
  const std::string& small = x_larger ? y : x;
  std::string result(width, '0');
  int carry = 0;
  for (size_t k = width; k-- > 0;) {
    int digit = same_sign ? big[k] - '0' + (small[k] - '0') + carry : big[k] - '0' - (small[k] - '0') - carry;
    carry = same_sign ? digit / 10 : digit < 0 ? 1 : 0;
    digit = same_sign ? digit % 10 : digit < 0 ? digit + 10 : digit;
    result[k] = static_cast<char>('0' + digit);
  }
  return normalised({same_sign ? a.negative : (x_larger ? a.negative : b.negative), result, exponent});
}

int compare(const ExactDecimal& a, const ExactDecimal& b) {
  ExactDecimal negated_b = b;
  negated_b.negative = !b.negative;
  const ExactDecimal difference = add(a, negated_b);
  return difference.digits.empty() ? 0 : difference.negative ? -1 : 1;
}

// The value of the View's mapping at a pixel edge (p - 1/2 or p + 1/2).
Extended edge_value(bool is_x, double edge) {
  if (is_x) return edge * Extended{view.xscale} + view.mX;
  return view.MY - edge / Extended{view.yscale};
}

// Whether the decimal lies between the edges of pixel p, to a millionth of
// the pixel (the arithmetic's own rounding at an edge).
bool in_pixel(bool is_x, int p, const ExactDecimal& value) {
  Extended lo = edge_value(is_x, p - 0.5), hi = edge_value(is_x, p + 0.5);
  if (hi < lo) std::swap(lo, hi);
  const Extended margin = (hi - lo) * 1e-6;
  return compare(exact_value(lo - margin), value) <= 0 && compare(value, exact_value(hi + margin)) <= 0;
}

// Whether the tick of pixel p is on the picture: a grid line, or a mark in the axis's colour.
bool tick_drawn(const AxisLabels& axis, bool is_x, int p) {
  if (view.grid_on != 0) return is_x ? grid_column_colour(view, p) != 0 : grid_row_colour(view, p) != 0;
  // Where the marks of the two axes cross, the later drawn covers the other's middle.
  for (int across = axis.mark_lo; across <= axis.mark_hi; ++across)
    if (is_x ? raster_row(display, across)[p] == X_AXIS_COLOUR : raster_row(display, p)[across] == Y_AXIS_COLOUR)
      return true;
  return false;
}

double box_centre(const PixelBox& box, bool is_x) {
  return is_x ? (box.left + box.right) / 2.0 : (box.top + box.bottom) / 2.0;
}

bool boxes_touch(const PixelBox& a, const PixelBox& b) {
  return a.left - 2 <= b.right && b.left - 2 <= a.right && a.top - 2 <= b.bottom && b.top - 2 <= a.bottom;
}

// Every shown label of one axis: read back, true to its tick, in order.
void check_axis(const AxisLabels& axis, bool is_x, std::vector<PixelBox>& boxes, int& shown) {
  ExactDecimal offset{false, "", 0};
  if (axis.has_offset) {
    const std::string text = read_box(axis.offset_label.box);
    EXPECT_EQ(text, axis.offset_label.text);
    ASSERT_TRUE(text[0] == '+' || text[0] == '-') << text;
    offset = parse_decimal(text);
    boxes.push_back(axis.offset_label.box);
  }
  Extended previous{0.0};
  bool first = true;
  char axis_notation = ' ';
  for (int i = 0; i < axis.count; ++i) {
    const Label& label = axis.labels[i];
    EXPECT_TRUE(tick_drawn(axis, is_x, label.tick)) << label.tick;
    if (!label.shown) continue;
    ++shown;
    const std::string text = read_box(label.box);
    SCOPED_TRACE((is_x ? "x label " : "y label ") + text + " at " + std::to_string(label.tick));
    EXPECT_EQ(text, label.text);
    EXPECT_LE(text.size(), 11u);
    char* end = nullptr;
    const double t = std::strtod(text.c_str(), &end);
    EXPECT_EQ(*end, '\0');
    // The value offset + t, as exact decimals, lies in the tick's pixel.
    EXPECT_TRUE(in_pixel(is_x, label.tick, add(offset, parse_decimal(text))));
    EXPECT_TRUE(first || previous < Extended{t}) << "not above its neighbour";
    // One notation for the whole axis: "0" is the same in both.
    if (text != "0") {
      const char notation = text.find('e') != std::string::npos ? 'e' : 'f';
      EXPECT_TRUE(axis_notation == ' ' || axis_notation == notation) << "the axis mixes notations";
      axis_notation = notation;
    }
    previous = Extended{t};
    first = false;
    // A reader takes the nearest tick for the label's own.
    for (int k = 0; k < axis.count; ++k) {
      const double d = std::fabs(box_centre(label.box, is_x) - axis.labels[k].tick);
      EXPECT_GE(d + 0.5, std::fabs(box_centre(label.box, is_x) - label.tick)) << "nearer tick " << axis.labels[k].tick;
    }
    const int k = scale();
    EXPECT_TRUE(label.box.left >= k && label.box.right <= view.width - 1 - k && label.box.top >= k &&
                label.box.bottom <= view.height - 1 - k);
    boxes.push_back(label.box);
  }
}

struct LabelCounts {
  int x, y;
};

// Reads every label of the picture now in the raster; no two labels touch, none
// is near the legend.
LabelCounts check_picture() {
  const LabelLayout& layout = lay_out_labels(view);
  std::vector<PixelBox> boxes;
  LabelCounts counts{0, 0};
  check_axis(layout.x, true, boxes, counts.x);
  check_axis(layout.y, false, boxes, counts.y);
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t k = i + 1; k < boxes.size(); ++k) EXPECT_FALSE(boxes_touch(boxes[i], boxes[k])) << i << " " << k;
  const PixelBox legend = legend_rectangle(view);
  for (const PixelBox& box : boxes) {
    EXPECT_FALSE(!is_empty(legend) && boxes_touch(box, legend));
  }
  return counts;
}

std::vector<int> key_codes(const std::string& keys) { return std::vector<int>(keys.begin(), keys.end()); }

// Each test runs in a folder of its own, without a definition file (the
// parabola) unless it writes one.
class LabelsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(number_glyphs().empty()) << "cannot read " << LABEL_FONT_PSF; }
  void TearDown() override {
    set_definition_file_name(DEFINITION_FILE_NAME);
    reset_program_state();
  }
  void render(const std::string& keys, const char* answers, PictureSize size = DEFAULT_PICTURE) {
    const std::vector<int> codes = key_codes(keys);
    run_headless(codes.data(), static_cast<int>(codes.size()), answers, nullptr, 0, size);
  }
  ScratchFolder folder_{"labels", ScratchFolder::ENTER};
};

std::string repeat(char key, int count) { return std::string(static_cast<size_t>(count), key); }

constexpr const char* FAR_X = "n\n1000000000.000001, 1, 1000000000, -1\n0, 1, 1\n";
constexpr const char* FAR_Y = "n\n1, -999999999.999999, -1, -1000000000\n0, 1, 1\n";
constexpr const char* FAR_BOTH_GRID = "n\n1000000000.000001, 20000.001, 1000000000, 20000\n1, 1e-7, 0.0001\n";

TEST_F(LabelsTest, every_label_reads_back_true_to_its_tick) {
  const struct Row {
    const char* name;
    const char* answers;
    std::string keys;
    int least_x, least_y;  // labels each axis must show at least
  } rows[] = {
      {"default, grid off", nullptr, "n", 5, 4},
      {"default, grid on", nullptr, "gn", 5, 8},
      {"grid a pixel apart", nullptr, "gnbbbbb", 5, 4},
      {"grid far below a pixel", nullptr, "gn" + repeat('b', 12), 5, 4},
      {"grid twice as sparse", nullptr, "gnt", 4, 4},
      {"grid wider than the view", nullptr, "gnttttt", 1, 0},
      {"tiny: width 2e-8", nullptr, "n" + repeat('.', 30), 4, 4},
      {"tiny: width 6e-10, grid on", nullptr, "gn" + repeat('.', 35), 0, 0},
      {"huge: width 3e9", nullptr, "n" + repeat(',', 27), 4, 4},
      {"huge, grid on", nullptr, "gn" + repeat(',', 27), 0, 0},
      {"x from 1e9 to 1e9 + 1e-6", FAR_X, "n", 4, 4},
      {"y from -1e9 - 1e-6 to -1e9", FAR_Y, "n", 4, 4},
      {"both far off, grid on (no vertical line resolves)", FAR_BOTH_GRID, "n", 0, 5},
      {"centre 1e9, width 1e9", "n\n1500000000, 1, 500000000, -1\n0, 1, 1\n", "n", 4, 4},
      {"centre 12345.678, width 0.01", "n\n12345.683, 1, 12345.673, -1\n0, 1, 1\n", "n", 4, 4},
      {"axes out of view", nullptr, "n" + repeat('a', 6) + repeat('w', 6), 4, 4},
      {"axes out of view, grid on", nullptr, "gn" + repeat('d', 6) + repeat('x', 6), 4, 4},
      {"axes at the edges, upper-case N", "n\n10, 7.5, 0, 0\n0, 1, 1\n", "N", 4, 4},
      {"x 16 ulps wide from 0.1", "n\n0.10000000000000023, 7.5, 0.1, -7.5\n0, 1, 1\n", "n", 2, 4},
      {"y 40 ulps wide from -3.7", "n\n10, -3.6999999999999815, -10, -3.7\n0, 1, 1\n", "n", 4, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    render(row.keys, row.answers);
    const LabelCounts counts = check_picture();
    EXPECT_GE(counts.x, row.least_x);
    EXPECT_GE(counts.y, row.least_y);
  }
}

// Widths from 1e-9 to 1e9, centred at 0, beside 0 and at plus and minus 1e9,
// with the grid off and on (eight lines across): every label true, and at
// least two on each axis.
// At every size the labels stand about every 80k columns and 60k rows, at
// text scale k, and each reads back true to its tick.
TEST_F(LabelsTest, every_label_reads_back_true_at_every_size) {
  const PictureSize sizes[] = {{64, 48}, {101, 77}, {641, 481}, {1001, 777}, {1920, 1080}, {2561, 1439}, {4096, 3072}};
  for (const PictureSize size : sizes) {
    for (const char* keys : {"n", "gn", "gnbb", "n...", "gn,,,"}) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " keys " + keys);
      render(keys, nullptr, size);
      const LabelCounts counts = check_picture();
      if (size.width >= 640 && std::string(keys) == "n") {
        // With the grid off the ticks are nice steps about 80k columns apart.
        const int k = text_scale(size);
        EXPECT_GE(counts.x, size.width / (80 * k) / 2) << "x labels";
        EXPECT_GE(counts.y, size.height / (60 * k) / 2) << "y labels";
      }
    }
  }
}

TEST_F(LabelsTest, labels_are_true_at_every_magnitude) {
  for (int exponent = -9; exponent <= 9; ++exponent) {
    const double width = std::stod("1e" + std::to_string(exponent)), height = width * 0.75;
    for (const double centre : {0.0, 3.7 * width, 1e9, -1e9}) {
      for (const int grid : {0, 1}) {
        char answers[256];
        std::snprintf(answers, sizeof answers, "n\n%.17g, %.17g, %.17g, %.17g\n%d, %.17g, %.17g\n", centre + width / 2,
                      centre + height / 2, centre - width / 2, centre - height / 2, grid, width / 8, width / 8);
        SCOPED_TRACE(answers);
        render("n", answers);
        const LabelCounts counts = check_picture();
        // Far from 0 the grid's own test, in doubles, cannot place lines a
        // pixel's few ulps apart: no lines, so no labels of the grid.
        const bool grid_resolves = grid == 0 || width >= std::fabs(centre) * 1e-12;
        EXPECT_GE(counts.x, grid_resolves ? 2 : 0);
        EXPECT_GE(counts.y, grid_resolves ? 2 : 0);
      }
    }
  }
}

// Views from 1 to 2,000 ulps wide, about numbers of many digits: the offset's
// text and each label's, added as exact decimals, lie in the label's pixel.
TEST_F(LabelsTest, labels_count_from_the_offset_as_written_in_views_a_few_ulps_wide) {
  for (const double centre : {0.1, -3.7, 12345.678, 1e9 + 0.3, 6.02214076e23, -1.6e-19}) {
    for (const double ulps : {1.0, 16.0, 100.0, 640.0, 2000.0}) {
      const double width = ulps * (std::nextafter(centre, INFINITY) - centre);
      char answers[256];
      std::snprintf(answers, sizeof answers, "n\n%.17g, %.17g, %.17g, %.17g\n0, 1, 1\n", centre + width / 2,
                    centre + width / 2, centre - width / 2, centre - width / 2);
      SCOPED_TRACE(answers);
      render("n", answers);
      check_picture();
    }
  }
}

// Random views as the trial drew them: a centre of any magnitude, a width and
// a height of 1 to 2,000 of its ulps, with the grid off and on.
TEST_F(LabelsTest, labels_count_from_the_offset_as_written_in_random_narrow_views) {
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> exponent(-30, 30), ulps(1, 2000), mantissa(-9.99, 9.99);
  int shown = 0;
  for (int trial = 0; trial < 300; ++trial) {
    const double x = mantissa(random) * std::pow(10.0, exponent(random)),
                 y = mantissa(random) * std::pow(10.0, exponent(random));
    const double width = ulps(random) * (std::nextafter(std::fabs(x), INFINITY) - std::fabs(x));
    const double height = ulps(random) * (std::nextafter(std::fabs(y), INFINITY) - std::fabs(y));
    char answers[256];
    std::snprintf(answers, sizeof answers, "n\n%.17g, %.17g, %.17g, %.17g\n%d, %.17g, %.17g\n", x + width / 2,
                  y + height / 2, x - width / 2, y - height / 2, trial % 2, width / 8, height / 8);
    SCOPED_TRACE(answers);
    render("n", answers);
    const LabelCounts counts = check_picture();
    shown += counts.x + counts.y;
  }
  EXPECT_GE(shown, 300 * 6) << "most views show labels on both axes";
}

// Ticks first, then one notation for the axis: not "... 80000 90000 1e+05".
TEST_F(LabelsTest, an_axis_is_written_in_one_notation) {
  const struct Row {
    const char* answers;
    const char* x_labels;
  } rows[] = {
      {"n\n105000, 7.5, -5000, -7.5\n0, 1, 1\n", "0 10000 20000 30000 40000 50000 60000 70000 80000 90000 100000 "},
      {"n\n0.0011, 7.5, -0.0001, -7.5\n0, 1, 1\n", "0 2e-04 4e-04 6e-04 8e-04 1e-03 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answers);
    render("n", row.answers);
    std::string xs;
    for (int i = 0; i < lay_out_labels(view).x.count; ++i)
      if (lay_out_labels(view).x.labels[i].shown) xs += std::string(lay_out_labels(view).x.labels[i].text) + " ";
    EXPECT_EQ(xs, row.x_labels);
    check_picture();
  }
}

// The offset is shown once and the labels count from it.
TEST_F(LabelsTest, a_tiny_span_far_from_zero_counts_from_an_offset) {
  render("n", FAR_X);
  ASSERT_TRUE(lay_out_labels(view).x.has_offset);
  EXPECT_STREQ(lay_out_labels(view).x.offset_label.text, "+1e9");
  EXPECT_FALSE(lay_out_labels(view).y.has_offset);
  EXPECT_STREQ(lay_out_labels(view).x.labels[1].text, "1e-07");
}

TEST_F(LabelsTest, labels_are_the_shortest_numbers_of_their_ticks) {
  render("gn", nullptr);
  std::string xs, ys;
  for (int i = 0; i < lay_out_labels(view).x.count; ++i)
    if (lay_out_labels(view).x.labels[i].shown) xs += std::string(lay_out_labels(view).x.labels[i].text) + " ";
  for (int i = 0; i < lay_out_labels(view).y.count; ++i)
    if (lay_out_labels(view).y.labels[i].shown) ys += std::string(lay_out_labels(view).y.labels[i].text) + " ";
  EXPECT_EQ(xs, "-9 -8 -7 -6 -5 -4 -3 -2 -1 0 1 2 3 4 5 6 7 8 9 10 ");
  EXPECT_EQ(ys, "-7 -6 -5 -4 -3 -2 -1 1 2 3 4 5 6 7 ");
  render("gnb", nullptr);
  EXPECT_STREQ(lay_out_labels(view).x.labels[1].text, "-9");
  render("n" + repeat('.', 20), nullptr);
  EXPECT_STREQ(lay_out_labels(view).x.labels[0].text, "-8e-06");
}

// Whatever the keys do to the View, drawing the numbers stays defined
// (the sanitizer build runs this) and every label it draws is still true.
TEST_F(LabelsTest, extreme_views_draw_true_labels_or_none) {
  const struct Row {
    const char* name;
    std::string keys;
  } rows[] = {
      {"zoomed out past the doubles", "n" + repeat(',', 1100)},
      {"zoomed in past the doubles", repeat('.', 1100) + "n"},
      {"grid halved past the doubles", "g" + repeat('b', 1100) + "n"},
      {"grid doubled past the doubles", "g" + repeat('t', 1100) + "n"},
      {"zoomed out, then panned", repeat(',', 1015) + repeat('a', 8) + repeat('w', 8) + "n"},
      {"zoomed out, grid on and denser", "g" + repeat(',', 1015) + repeat('b', 40) + "n"},
      {"zoomed in off centre", repeat('a', 40) + repeat('.', 1100) + "n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    render(row.keys, nullptr);
    check_picture();
  }
}

// Every grid density that b and t reach from the default View, until the
// View refuses them: each picture's labels read back true.
TEST_F(LabelsTest, every_grid_density_the_keys_reach) {
  for (const char key : {'b', 't'}) {
    render("gn", nullptr);
    for (int presses = 1; presses < 1200; ++presses) {
      const double spacing = view.GX;
      apply_key_command(key);
      if (view.GX == spacing) break;
      redraw();
      SCOPED_TRACE(std::string(1, key) + " pressed " + std::to_string(presses) + " times");
      check_picture();
    }
  }
}

// Two files: the legend stands in the top right corner, and no label near it,
// even with the horizontal axis (and so the x labels) along the top; the
// labels away from it are still shown.
TEST_F(LabelsTest, labels_keep_clear_of_the_legend) {
  for (const char* name : {"first.ini", "second.ini"}) write_file(name, "\nx/2\n");
  const char* const names[] = {"first.ini", "second.ini"};
  set_definition_file_names(names, 2);
  const struct Row {
    const char* answers;
    int least_x, least_y;  // labels each axis must show at least
  } rows[] = {
      {"n\n10, 0.1, -10, -14.9\n1, 1, 1\n", 5, 4},
      {"n\n10, 0.1, -10, -14.9\n0, 1, 1\n", 10, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answers);
    render("gn", row.answers);
    ASSERT_FALSE(is_empty(legend_rectangle(view)));
    const LabelCounts counts = check_picture();
    EXPECT_GE(counts.x, row.least_x);
    EXPECT_GE(counts.y, row.least_y);
  }
}

TEST_F(LabelsTest, without_n_the_picture_is_unchanged) {
  render("g", nullptr);
  const std::vector<uint8_t> before = display.pixels;
  render("gnn", nullptr);
  EXPECT_EQ(std::memcmp(before.data(), display.pixels.data(), display.pixels.size()), 0);
  render("gn", nullptr);
  EXPECT_NE(std::memcmp(before.data(), display.pixels.data(), display.pixels.size()), 0);
}

}  // namespace
