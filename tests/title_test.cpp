/*
 * Checks the two window titles, one that describes the View and one that adds the point under the
 * pointer and the functions' values there. Small wrappers format into a local buffer and return a
 * string, which is compared with the expected text or parsed back into numbers. The numbers must
 * be as short as possible and still read back as the same double. Cut titles must stay valid UTF-8
 * within the size given.
 */
#include "interaction/title.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The arguments come as x range then y range, but View is filled with both lower bounds first, so
// the order in the braces matters. The scales run opposite ways: xscale is plane units per pixel,
// 20 / 639 for -10 to 10, and yscale is pixels per unit, 479 / 15 for -7.5 to 7.5. Both fit
// 640x480 only.
View make_view(double mX, double MX, double mY, double MY, int grid_on = 0, double GX = 1, double GY = 1) {
  View view{mX, mY, MX, MY, (MX - mX) / 639, 479 / (MY - mY), static_cast<int16_t>(grid_on), GX, GY, 0};
  return view;
}

std::string view_title(const View& view) {
  char text[256];
  format_view_title(view, text, sizeof text);
  return text;
}

std::string cursor_title(const View& view, int px, int py) {
  char text[256];
  format_cursor_title(view, px, py, text, sizeof text);
  return text;
}

// The number that follows label in a title, with its typeset minus read back.
double number_after(const std::string& title, const std::string& label) {
  // The last occurrence is taken because the pointer's part follows the View's. strtod stops at
  // the comma or the end, so the rest of the title does no harm.
  std::string number = title.substr(title.rfind(label) + label.size());
  // The typeset minus takes three bytes in UTF-8, hence the 3. The loop is needed because a number
  // such as -1e-5 has one in front and another in its exponent.
  for (size_t at; (at = number.find("\u2212")) != std::string::npos;) number.replace(at, 3, "-");
  return std::strtod(number.c_str(), nullptr);
}

// The first byte of a character tells its length, and the bytes after it must have the form
// 10xxxxxx. A character cut short meets the terminator, which lacks that form, so the check
// returns before reading past the end.
bool is_whole_utf8(const char* text) {
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0;) {
    const int length = *c < 0x80 ? 1 : *c >= 0xF0 ? 4 : *c >= 0xE0 ? 3 : 2;
    for (int i = 1; i < length; ++i)
      if ((c[i] & 0xC0) != 0x80) return false;
    c += length;
  }
  return true;
}

}  // namespace

// The sum 0.1 + 0.2 is not the double nearest to 0.3, so its shortest exact form needs 17 digits,
// while 4096 and 0.5 stay short.
TEST(title, view_read_out_prints_each_number_in_its_shortest_exact_form) {
  struct Row {
    View view;
    const char* expected;
  } rows[] = {
      {make_view(-10, 10, -7.5, 7.5),
       "curvplot \u2014 x \u221210 \u2026 10, y \u22127.5 \u2026 7.5, grid 1 \u00d7 1 off"},
      {make_view(-5, 5, -5, 5, 1, 0.5, 0.5),
       "curvplot \u2014 x \u22125 \u2026 5, y \u22125 \u2026 5, grid 0.5 \u00d7 0.5 on"},
      {make_view(0.1 + 0.2, 1e300, -1e-5, 0, 1, 1.0 / 3, 4096),
       "curvplot \u2014 x 0.30000000000000004 \u2026 1e+300, y \u22121e\u221205 \u2026 0, grid 0.3333333333333333 "
       "\u00d7 4096 on"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(view_title(row.view), row.expected);
  }
}

TEST(title, a_picture_of_several_functions_says_how_many) {
  char text[256];
  format_view_title(make_view(-10, 10, -7.5, 7.5), text, sizeof text, 3);
  EXPECT_STREQ(text, "curvplot \u2014 3 functions, x \u221210 \u2026 10, y \u22127.5 \u2026 7.5, grid 1 \u00d7 1 off");
  format_cursor_title(make_view(-10, 10, -7.5, 7.5), 0, 0, text, sizeof text, 2);
  // Searching backwards from position 0 can only match at the start, so this asks whether the
  // title begins with the text.
  EXPECT_EQ(std::string(text).rfind("curvplot \u2014 2 functions, x \u221210 \u2026 10,", 0), 0u) << text;
}

// A picture of another size than 640x480 says so, before the rest.
TEST(title, a_picture_of_another_size_says_its_size) {
  // The y range keeps units square: 10 * 1080 / 1920 = 5.625. The scales stay those of 640x480,
  // which does not matter here as the View's title prints only its bounds, size and grid.
  View sized = make_view(-10, 10, -5.625, 5.625);
  sized.width = 1920;
  sized.height = 1080;
  char text[256];
  format_view_title(sized, text, sizeof text, 2);
  EXPECT_STREQ(text,
               "curvplot \u2014 1920\u00d71080, 2 functions, x \u221210 \u2026 10, y \u22125.625 \u2026 5.625, grid 1 "
               "\u00d7 1 off");
  sized.width = 640;
  // One row more than the usual height is enough for the size to appear, even with the usual
  // width.
  sized.height = 481;
  format_view_title(sized, text, sizeof text);
  EXPECT_EQ(std::string(text).rfind("curvplot \u2014 640\u00d7481, x ", 0), 0u) << text;
}

// Column px lies at mX + px * xscale and row py at MY - py / yscale. Column 360 gives -10 + 360 *
// 20 / 639, about 1.2676, and row 240 gives 7.5 - 240 * 15 / 479, about -0.0157. No pixel falls on
// 0 exactly, since 639 and 479 are odd.
TEST(title, cursor_read_out_writes_the_point_in_its_shortest_exact_form) {
  const View standard = make_view(-10, 10, -7.5, 7.5);
  const std::string prefix = view_title(standard) + " \u2014 ";
  struct Row {
    int px, py;
    const char* expected;
  } rows[] = {
      {0, 0, "x = \u221210, y = 7.5"},
      {639, 479, "x = 10, y = \u22127.5"},
      {360, 240, "x = 1.2676056338028172, y = \u22120.015657620041753598"},
      {320, 200, "x = 0.015649452269170805, y = 1.2369519832985387"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(cursor_title(standard, row.px, row.py), prefix + row.expected);
  }
}

TEST(title, cursor_coordinates_read_back_as_the_traced_point_at_any_scale) {
  // The ranges go from huge to tiny, and the last View has far fewer doubles between its x bounds
  // than the picture has columns, so any rounding in the text would show.
  const View views[] = {
      make_view(-10, 10, -7.5, 7.5),
      make_view(1e6, 1e6 + 1e-3, -2e-9, 3e-9),
      make_view(-3e200, 5e200, 12345.678, 12345.679),
      make_view(-0.001, 0.002, -700, 900),
      make_view(0.1, 0.10000000000000023, -1e-300, 1e-300),
  };
  for (const View& view : views) {
    // Steps of 71 reach both edges, as 9 * 71 = 639. The remainder spreads the rows: column 213
    // goes with row 639 % 480 = 159.
    for (int px = 0; px < 640; px += 71) {
      const int py = (px * 3) % 480;
      const std::string title = cursor_title(view, px, py);
      SCOPED_TRACE(title);
      // Compared for equality and not within a tolerance: the text must give back the very double
      // that column_x rounds to.
      EXPECT_EQ(number_after(title, "x = "), static_cast<double>(column_x(view, px)));
      EXPECT_EQ(number_after(title, "y = "), static_cast<double>(row_y(view, py)));
    }
  }
}

TEST(title, truncation_keeps_whole_characters_and_a_terminator) {
  const View view = make_view(-10, 10, -7.5, 7.5);
  const std::string full = cursor_title(view, 360, 240);
  // Runs through each size from room for the terminator alone to room for the whole title, so cuts
  // fall inside the multibyte dashes and minus signs too.
  for (size_t size = 1; size <= full.size() + 1; ++size) {
    char text[256];
    // The filler makes a write beyond the given size visible: text[size] must still be 'z'
    // afterwards.
    std::memset(text, 'z', sizeof text);
    format_cursor_title(view, 360, 240, text, size);
    SCOPED_TRACE(size);
    ASSERT_LT(std::strlen(text), size);
    EXPECT_TRUE(is_whole_utf8(text));
    EXPECT_EQ(full.compare(0, std::strlen(text), text), 0);
    EXPECT_EQ(text[size], 'z');
  }
  char untouched = 'z';
  // A size of 0 leaves no room for a terminator, so the buffer must stay untouched.
  format_view_title(view, &untouched, 0);
  EXPECT_EQ(untouched, 'z');
}

namespace {

std::string reading_title(const View& view, int px, int count, const FunctionReading* readings) {
  char text[256];
  format_cursor_title(view, px, 100, text, sizeof text, count, readings);
  const std::string title = text;
  // Keeps what follows the last dash, the functions' values. The 5 is the separator's length in
  // bytes: a space, three for the dash, and a space.
  return title.substr(title.rfind(" \u2014 ") + 5);
}

TEST(title, values_under_the_pointer_with_their_pieces) {
  const View standard = make_view(-10, 10, -7.5, 7.5);
  // A reading holds whether the function is defined, its value and its piece number. Piece 0
  // stands for a function without pieces, so no "(piece ...)" is printed, and an undefined reading
  // prints neither value nor piece.
  const FunctionReading piece_2{true, 1.5876, 2}, parabola{true, 1.5876, 0}, none{false, 0, 0};
  const FunctionReading tiny{true, -2.5e-9, 1}, far{true, 1000000000.25, 3}, long_value{true, 0.1 + 0.2, 1};
  const FunctionReading several[] = {piece_2, none, {true, 3, 1}};
  // Column 400 lies at -10 + 400 * 20 / 639, about 2.5196. With several functions the names are
  // numbered and only the first repeats the x.
  const struct Row {
    const char* name;
    int count;
    const FunctionReading* readings;
    const char* expected;
  } rows[] = {
      {"a piece", 1, &piece_2, "f(2.5195618153364636) = 1.5876 (piece 2)"},
      {"the parabola has no piece", 1, &parabola, "f(2.5195618153364636) = 1.5876"},
      {"no piece holds", 1, &none, "f(2.5195618153364636) undefined"},
      {"a tiny value", 1, &tiny, "f(2.5195618153364636) = \u22122.5e\u221209 (piece 1)"},
      {"a value of many digits", 1, &far, "f(2.5195618153364636) = 1000000000.25 (piece 3)"},
      {"a value of 17 digits", 1, &long_value, "f(2.5195618153364636) = 0.30000000000000004 (piece 1)"},
      {"several functions", 3, several, "f1(2.5195618153364636) = 1.5876 (piece 2), f2 undefined, f3 = 3 (piece 1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(reading_title(standard, 400, row.count, row.readings), row.expected);
  }
}

// The longest title of 8 functions: every number as long as a double's text
// comes, every piece number as large as a count comes; it fits whole.
TEST(title, the_values_of_eight_functions_all_fit) {
  // A sign, 17 digits and a three-digit exponent make the text as long as it gets. The final 7 is
  // printed as 8 because the double nearest to this literal is closer to that form.
  const double longest = -1.2345678901234567e-300;
  const View view =
      make_view(longest, -1.2345678901234566e-300, longest, -1.2345678901234566e-300, 1, 1e-300 / 3, 1e-301 / 3);
  FunctionReading readings[MAX_FUNCTION_FILES];
  for (FunctionReading& reading : readings) reading = {true, longest, INT64_MAX};
  char text[TITLE_SIZE];
  format_cursor_title(view, 333, 333, text, sizeof text, MAX_FUNCTION_FILES, readings);
  const std::string title = text;
  const std::string last = "f8 = \u22121.2345678901234568e\u2212300 (piece 9223372036854775807)";
  ASSERT_GE(title.size(), last.size());
  // The end is compared because a title that did not fit would lose its last characters first.
  EXPECT_EQ(title.substr(title.size() - last.size()), last) << title;
  // Equal positions from both ends mean that f7 is not written twice.
  EXPECT_EQ(title.find("f7 = "), title.rfind("f7 = "));
}

}  // namespace
