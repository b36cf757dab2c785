#include "interaction/main_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "plot/legend.h"
#include "scratch_folder.h"
#include "scripted_key_loop.h"
#include "view_text.h"

namespace {

struct KeyLoopRun {
  int status;
  int redraws;
};

KeyLoopRun run_keys(std::vector<int> codes) {
  ScriptedInput keys{.codes = std::move(codes)};
  const int status = run_scripted_key_loop(keys);
  return {status, keys.redraws};
}

using key_loop = KeyLoopTest;

}  // namespace

TEST_F(key_loop, esc_ends_with_27_and_break_with_its_status) {
  EXPECT_EQ(run_keys({'a', 27, 'a'}).status, 27);
  EXPECT_EQ(view.mX, -6);  // the key after Esc is never read
  EXPECT_EQ(run_keys({}).status, BREAK_STATUS);
  EXPECT_EQ(run_keys({0}).status, BREAK_STATUS);
}

TEST_F(key_loop, upper_case_letters_act_like_lower_case) {
  run_keys({'A', 'W', 'G', 'B'});
  const View upper = view;
  apply_default_view();
  run_keys({'a', 'w', 'g', 'b'});
  EXPECT_EQ(view.mX, upper.mX);
  EXPECT_EQ(view.mY, upper.mY);
  EXPECT_EQ(view.grid_on, upper.grid_on);
  EXPECT_EQ(view.GX, upper.GX);
}

TEST_F(key_loop, second_code_of_an_extended_key_is_never_a_command) {
  // Home is 0, 71 (G); Alt+Z is 0, 44 (comma); arrows and F1 likewise.
  const KeyLoopRun run = run_keys({0, 71, 0, 44, 0, 72, 0, 80, 0, 59, 0, 'g' - 32, 27});
  EXPECT_EQ(run.redraws, 0);
  EXPECT_EQ(view.grid_on, 0);
  EXPECT_EQ(view.MX, 10);
}

TEST_F(key_loop, a_changed_file_redraws_with_the_view_unchanged) {
  const View before = view;
  const KeyLoopRun run = run_keys({KEY_FILE_CHANGED, KEY_FILE_CHANGED, 27});
  EXPECT_EQ(run.status, 27);
  EXPECT_EQ(run.redraws, 2);
  EXPECT_EQ(view_text(view), view_text(before));
}

TEST_F(key_loop, every_command_redraws_once_and_other_keys_never) {
  const KeyLoopRun run = run_keys({'q', 13, 8, 9, '1', ' ', ',', '.', 'a', 'd', 'w', 'x', 'b', 't', 'g', 'G', 27});
  EXPECT_EQ(run.status, 27);
  EXPECT_EQ(run.redraws, 10);
}

// A platform that hands codes over one event at a time (the page) takes the
// same turns as the loop that reads them: the same View, redraws and end.
TEST_F(key_loop, codes_handed_over_one_at_a_time_act_as_the_loop_reading_them) {
  const std::vector<std::vector<int>> scripts = {
      {'a', ',', 'G', 'b', 27, 'a'},
      {0, 71, 'g', 0, 44, '.', KEY_FILE_CHANGED, 'x', 27},
      {'w', 0, KEY_BREAK, 'a'},
      {0, 27, 'd', KEY_BREAK},
  };
  for (const std::vector<int>& codes : scripts) {
    SCOPED_TRACE(testing::PrintToString(codes));
    apply_default_view();
    const KeyLoopRun read = run_keys(codes);
    const std::string read_view = view_text(view);
    apply_default_view();
    ScriptedInput counter;
    const Platform platform{.context = &counter, .after_redraw = count_scripted_redraw};
    KeyLoopState state{};
    int status = KEY_LOOP_GOES_ON;
    for (size_t i = 0; i < codes.size() && status == KEY_LOOP_GOES_ON; ++i)
      status = run_key_loop_turn(platform, state, codes[i]);
    if (status == KEY_LOOP_GOES_ON) status = run_key_loop_turn(platform, state, KEY_BREAK);
    EXPECT_EQ(status, read.status);
    EXPECT_EQ(counter.redraws, read.redraws);
    EXPECT_EQ(view_text(view), read_view);
  }
}

namespace {

// The codes as they would wait during the first command's redraw: with a
// platform that can poll, every one of them is taken while it works, since
// its clock makes each question the redraw asks a look.
KeyLoopRun run_queued_keys(std::vector<int> codes) {
  ScriptedInput keys{.codes = std::move(codes), .gathers = true, .clock_step = REDRAW_LOOK_INTERVAL_NS};
  const int status = run_scripted_key_loop(keys);
  return {status, keys.redraws};
}

}  // namespace

// A slow redraw looks at the codes waiting: commands abandon it, and one
// redraw shows the View they leave, the View that a redraw after each gives;
// a break key or Esc ends the loop during the redraw, which is never shown.
TEST_F(key_loop, codes_waiting_during_a_slow_redraw_are_taken_as_one_burst) {
  const std::vector<int> commands = {'a', ',', '.', 'g', 0, 72, 'd', 'w', 'b', KEY_FILE_CHANGED};
  const KeyLoopRun each = run_keys(commands);
  const std::string view_after_each = view_text(view);
  EXPECT_EQ(each.redraws, 8);
  apply_default_view();
  const KeyLoopRun burst = run_queued_keys(commands);
  EXPECT_EQ(burst.status, BREAK_STATUS);
  EXPECT_EQ(burst.redraws, 1);
  EXPECT_EQ(view_text(view), view_after_each);
  for (const int end : {KEY_BREAK, 27}) {
    SCOPED_TRACE(end);
    apply_default_view();
    const KeyLoopRun ended = run_queued_keys({'a', 'g', end, 'd'});
    EXPECT_EQ(ended.status, end == 27 ? 27 : BREAK_STATUS);
    EXPECT_EQ(ended.redraws, 0);
    EXPECT_EQ(view.mX, -6);  // the code after the end is never taken
  }
}

// s during a slow redraw, or after codes that abandoned one, keeps the
// picture once a redraw of the View they leave is done, never a half-drawn
// raster; with no redraw under way or due it keeps the picture at once.
TEST_F(key_loop, s_during_a_slow_redraw_keeps_the_finished_picture) {
  const struct {
    std::vector<int> codes;
    std::vector<int> saves;  // the redraws finished at each save
  } rows[] = {
      {{'s'}, {0}},
      {{'a', 's'}, {1}},
      {{'a', ',', 's', '.'}, {1}},
      {{'a', 's', 'd', 's'}, {1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.codes));
    apply_default_view();
    ScriptedInput keys{.codes = row.codes, .gathers = true, .clock_step = REDRAW_LOOK_INTERVAL_NS};
    EXPECT_EQ(run_scripted_key_loop(keys), BREAK_STATUS);
    EXPECT_EQ(keys.saves, row.saves);
  }
}

namespace {

using Picture = std::vector<uint8_t>;

Picture raster() {
  const auto* first = &raster_row(display, 0)[0];
  return Picture(first, first + SCREEN_ROWS * SCREEN_COLUMNS);
}

// Eight definition files that cross and cover each other: a jump, a pole,
// a line along the x axis, pieces with gaps.
constexpr const char* SEVERAL_FILES[MAX_FUNCTION_FILES][2] = {
    {"example.ini", "-3.14159, 0\nsin(x)\n0,\nx^2\n"},
    {"sine.ini", "\n3*sin(x)\n"},
    {"line.ini", "-5, 5\n0.5*x\n"},
    {"pole.ini", "\n1/x\n"},
    {"floor.ini", "\nfloor(x)\n"},
    {"root.ini", "0,\nsqrt(x)\n"},
    {"hill.ini", "\n2-x^2/4\n"},
    {"zero.ini", "\n0\n"},
};

// The picture of the first `count` files drawn together, beside each file's
// picture alone, in a directory of their own.
class several_files : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& file : SEVERAL_FILES) write_file(file[0], file[1]);
  }
  void TearDown() override {
    set_definition_file_name(DEFINITION_FILE_NAME);
    reset_program_state();
  }
  static Picture draw(const char* const* names, int count, const std::vector<int>& keys) {
    set_definition_file_names(names, count);
    run_headless(keys.data(), static_cast<int>(keys.size()), nullptr);
    return raster();
  }
  ScratchFolder folder_{"several", ScratchFolder::ENTER};
};

bool is_grid_colour(uint8_t colour) { return colour == 1 || colour == 4 || colour == 14; }

}  // namespace

// Outside the legend, the picture of several files is their pictures drawn
// one at a time, each curve's pixels in its colour, a later file's over an
// earlier one's, and the grid's over all; inside, the frame and the names.
TEST_F(several_files, picture_is_the_single_pictures_laid_over_each_other) {
  const char* names[MAX_FUNCTION_FILES];
  for (int i = 0; i < MAX_FUNCTION_FILES; ++i) names[i] = SEVERAL_FILES[i][0];
  const std::vector<int> key_rows[] = {{}, {'g'}, {'g', ',', 'd'}, {'.', '.', 'b'}};
  for (const std::vector<int>& keys : key_rows) {
    std::vector<Picture> alone;
    for (int i = 0; i < MAX_FUNCTION_FILES; ++i) alone.push_back(draw(&names[i], 1, keys));
    for (const int count : {2, 3, 8}) {
      SCOPED_TRACE(std::to_string(count) + " files after " + std::to_string(keys.size()) + " keys");
      const Picture together = draw(names, count, keys);
      const PixelBox box = legend_rectangle(view);
      ASSERT_FALSE(is_empty(box));
      int differences = 0, covered = 0;
      for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
          const size_t at = static_cast<size_t>(y) * SCREEN_COLUMNS + x;
          if (contains(box, x, y)) continue;
          uint8_t want = 0;
          for (int i = 0; i < count; ++i) {
            if (alone[i][at] == CURVE_COLOUR) {
              covered += want != 0;
              want = static_cast<uint8_t>(CURVE_COLOURS[i]);
            }
            if (is_grid_colour(alone[i][at])) want = alone[i][at];
          }
          differences += together[at] != want;
        }
      EXPECT_EQ(differences, 0);
      EXPECT_TRUE(count < MAX_FUNCTION_FILES || covered > 0);  // all eight curves do cross
      EXPECT_EQ(together[static_cast<size_t>(box.top) * SCREEN_COLUMNS + box.left], LEGEND_BORDER_COLOUR);
    }
  }
}

// Of several files, one that is absent draws nothing; alone, it is the parabola.
TEST_F(several_files, an_absent_file_draws_nothing_beside_others) {
  const char* names[] = {"absent.ini", "zero.ini"};
  const Picture parabola = draw(names, 1, {});
  const Picture zero_alone = draw(&names[1], 1, {});
  const Picture together = draw(names, 2, {});
  EXPECT_NE(parabola, Picture(parabola.size(), 0));
  const PixelBox box = legend_rectangle(view);
  for (size_t at = 0; at < together.size(); ++at) {
    const int x = static_cast<int>(at % SCREEN_COLUMNS), y = static_cast<int>(at / SCREEN_COLUMNS);
    if (contains(box, x, y)) continue;
    ASSERT_EQ(together[at], zero_alone[at] == CURVE_COLOUR ? CURVE_COLOURS[1] : 0) << x << ", " << y;
  }
}

// A name given twice counts once; names past the eighth are left out.
TEST_F(several_files, the_same_name_twice_counts_once) {
  const char* names[] = {"sine.ini", "line.ini", "sine.ini", "a", "b", "c", "d", "e", "f", "g"};
  set_definition_file_names(names, 3);
  EXPECT_EQ(function_source_count(), 2);
  EXPECT_STREQ(function_source_name(1), "line.ini");
  set_definition_file_names(names, 10);
  EXPECT_EQ(function_source_count(), MAX_FUNCTION_FILES);
  EXPECT_STREQ(function_source_name(7), "f");
  set_definition_file_names(nullptr, 0);
  EXPECT_EQ(function_source_count(), 1);
  EXPECT_STREQ(function_source_name(0), DEFINITION_FILE_NAME);
}
