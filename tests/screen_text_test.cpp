/*
 * Draws text through the console's text screen and reads it back from the raster, glyph by glyph,
 * to compare it as rows of strings. Printed text goes in through screen_text_write and typed keys
 * through the line editor, and both end up in the one global display that screen_rows decodes. The
 * text screen and the editor keep their state between calls, so a test starts on a cleared
 * display, resets the editor before typing and stops the text screen when done. The last two tests
 * run the settings dialogue over the same path, with answers given as a whole or key by key.
 */
#include "console/screen_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/console_font.h"
#include "base/display.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "interaction/dialogue.h"
#include "interaction/headless.h"
#include "interaction/view.h"
#include "raster_picture.h"

namespace {

// The byte whose glyph fills text cell (column, row) exactly: ' ' for a blank
// cell, '#' for the box of a byte without a glyph, '?' for anything else.
char cell_byte(int column, int row) {
  // A pixel that is neither lit in TEXT_COLOUR nor 0 where the glyph says so fails the match, so a
  // right shape in a wrong colour is read as '?'.
  const auto cell_matches = [&](const uint8_t* glyph) {
    for (int y = 0; y < CONSOLE_GLYPH_HEIGHT; ++y)
      for (int x = 0; x < CONSOLE_GLYPH_WIDTH; ++x) {
        // The highest bit is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests 0x01.
        const bool lit = (glyph[y] & (0x80u >> x)) != 0;
        const int pixel = raster_row(display, row * CONSOLE_GLYPH_HEIGHT + y)[column * CONSOLE_GLYPH_WIDTH + x];
        if (pixel != (lit ? TEXT_COLOUR : 0)) return false;
      }
    return true;
  };
  for (int byte = 32; byte < 127; ++byte)
    if (cell_matches(CONSOLE_FONT[byte])) return static_cast<char>(byte);
  // Tried last, so the box is reported only when no printable glyph fits the cell.
  return cell_matches(CONSOLE_FONT[0]) ? '#' : '?';
}

// The text rows of the raster, trailing blanks removed, up to the last row
// that holds anything.
std::vector<std::string> screen_rows() {
  std::vector<std::string> rows;
  for (int row = 0; row < TEXT_ROWS; ++row) {
    std::string text;
    for (int column = 0; column < TEXT_COLUMNS; ++column) text += cell_byte(column, row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased. A prompt "Q: " is read back as "Q:", which is why expected rows carry no trailing
    // blank.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The clear is needed because stopping the text screen leaves its text on the raster, where the
// next case would read it.
void start_on_cleared_screen() {
  clear_screen(display);
  screen_text_start();
}

// The length is passed along, so a zero byte inside text would not end it.
void write(const std::string& text) { screen_text_write(text.data(), text.size()); }

// A step of a layout case: text the console prints, or key codes typed in the window.
struct Step {
  // Within a step the text is written before the keys are typed. Text that has to arrive during
  // typing needs a further step, as in the case ending in "R: ab".
  std::string printed = {};
  std::vector<int> keys = {};
};

std::string repeated(char c, int count) { return std::string(static_cast<size_t>(count), c); }

}  // namespace

TEST(screen_text, layout_on_the_raster) {
  std::vector<std::string> thirty_lines;
  std::string many_rows;
  for (int i = 0; i < 31; ++i) many_rows += "line " + std::to_string(i) + "\n";
  for (int i = 2; i < 31; ++i) thirty_lines.push_back("line " + std::to_string(i));
  thirty_lines.push_back("x");
  const struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> rows;
  } cases[] = {
      {"text from the top left", {{"Question? "}}, {"Question?"}},
      {"line feed to the next row's start", {{"one\ntwo\n\nfour"}}, {"one", "two", "", "four"}},
      {"carriage return to the row's start", {{"abcd\rxy"}}, {"xycd"}},
      {"tab to the next multiple of 8", {{"a\tb\t\tc"}}, {"a       b               c"}},
      {"wrap at the right edge", {{repeated('w', 83)}}, {repeated('w', 80), "www"}},
      {"a full row and a line feed leave an empty row", {{repeated('f', 80) + "\nn"}}, {repeated('f', 80), "", "n"}},
      {"past the last row the text scrolls up a row", {{many_rows + "x"}}, thirty_lines},
      {"a byte without a glyph is a box",
       {{std::string("a\x01"
                     "b\x7f",
                     4)}},
       {"a#b#"}},
      {"typed keys echo after the text", {{"Q: "}, {"", {'4', '2'}}}, {"Q: 42"}},
      {"Backspace removes the last typed character", {{"Q: "}, {"", {'4', '2', 8, '7'}}}, {"Q: 47"}},
      {"Backspace at the line's start leaves the prompt", {{"Q: "}, {"", {'4', 8, 8, 8, 'n'}}}, {"Q: n"}},
      {"Backspace goes back over a wrap",
       {{repeated('p', 78)}, {"", {'a', 'b', 'c', 8, 8, 'z'}}},
       {repeated('p', 78) + "az"}},
      {"Enter takes the line off the screen for the console to show", {{"Q: "}, {"", {'y', 13}}}, {"Q:"}},
      {"text printed while a line is typed goes before it", {{"Q: "}, {"", {'a', 'b'}}, {"1\nR: "}}, {"Q: 1", "R: ab"}},
      {"extended and control keys are ignored", {{"Q: "}, {"", {0, 71, 'a', 9, 27, 1, 0, 83, 'b'}}}, {"Q: ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_on_cleared_screen();
    // Some cases end with a line half typed or finished but not fetched; without the reset it
    // would leak into the next case.
    line_editor_reset();
    for (const Step& step : c.steps) {
      write(step.printed);
      for (const int code : step.keys) line_editor_take_key(code);
    }
    EXPECT_EQ(screen_rows(), c.rows);
    screen_text_stop();
  }
  // The last case leaves "ab" in the editor, which later tests must not find.
  line_editor_reset();
}

TEST(screen_text, box_and_colours_of_a_cell) {
  start_on_cleared_screen();
  write("\x01");
  EXPECT_EQ(raster_picture(0, 3, 8, 10),
            "........\n"
            ".777777.\n"
            ".7....7.\n"
            ".7....7.\n"
            ".7....7.\n"
            ".7....7.\n"
            ".7....7.\n"
            ".7....7.\n"
            ".777777.\n"
            "........\n");
  screen_text_stop();
  // Text written after the stop must not be drawn, while what was drawn before stays: the row is
  // still "#" and not "#after the stop".
  write("after the stop");
  EXPECT_EQ(screen_rows(), std::vector<std::string>{"#"});
}

TEST(line_editor, finished_lines_are_handed_over_in_order) {
  clear_screen(display);
  screen_text_start();
  line_editor_reset();
  EXPECT_FALSE(line_editor_has_line());
  // Enter (13) finishes three lines: "n", an empty one, and "5 \xe9", where Backspace (8) has
  // taken the comma away. The closing "un" has no Enter and stays in the editor.
  const int keys[] = {'n', 13, 13, '5', ',', 8, ' ', 0xe9, 13, 'u', 'n'};
  int finished = 0;
  for (const int code : keys) finished += line_editor_take_key(code) ? 1 : 0;
  EXPECT_EQ(finished, 3);
  ASSERT_TRUE(line_editor_has_line());
  char into[16];
  // A room of 3 bytes takes the first two lines at once, each with its line feed, and the third
  // waits for the next call.
  EXPECT_EQ(line_editor_hand_over(into, 3), 3u);  // "n\n\n"
  EXPECT_EQ(std::string(into, 3), "n\n\n");
  const size_t rest = line_editor_hand_over(into, sizeof into);
  EXPECT_EQ(std::string(into, rest), "5 \xe9\n");
  EXPECT_FALSE(line_editor_has_line());
  // Only finished lines are handed over, so "un" gives 0 bytes here although it is on the screen.
  EXPECT_EQ(line_editor_hand_over(into, sizeof into), 0u);
  EXPECT_EQ(screen_rows(), std::vector<std::string>{"un"});  // still being typed
  line_editor_reset();
  screen_text_stop();
}

TEST(line_editor, a_full_line_takes_no_more) {
  clear_screen(display);
  screen_text_start();
  line_editor_reset();
  // The five keys beyond the capacity are dropped, yet Enter must still finish the line. The size
  // handed over is then the capacity and one line feed.
  for (int i = 0; i < TYPED_LINE_CAPACITY + 5; ++i) line_editor_take_key('k');
  ASSERT_TRUE(line_editor_take_key(13));
  char into[LINE_EDITOR_CAPACITY];
  EXPECT_EQ(line_editor_hand_over(into, sizeof into), static_cast<size_t>(TYPED_LINE_CAPACITY) + 1);
  line_editor_reset();
  screen_text_stop();
}

namespace {

// A window keyboard for the console: key codes go through the line editor
// until a line is finished, which is handed over; the end of the codes is the
// end of input.
struct TypedKeys {
  std::vector<int> codes;
  // Kept across calls, since a call stops at an Enter and the next one goes on from there.
  size_t next = 0;
};

// Keys are taken one at a time and only while no finished line waits, so nothing after an Enter is
// consumed early. The dialogue test relies on this when it checks next at its end.
long read_typed_lines(void* context, char* into, size_t room) {
  auto* keys = static_cast<TypedKeys*>(context);
  while (!line_editor_has_line() && keys->next < keys->codes.size()) line_editor_take_key(keys->codes[keys->next++]);
  // With the codes used up and no line finished this is 0, which the console takes as the end of
  // input; a half typed line is not delivered.
  return static_cast<long>(line_editor_hand_over(into, room));
}

// A line feed becomes 13, the code of Enter, and '\b' passes as 8. The cast keeps bytes above 127
// from turning into negative codes. The text ends at its first zero byte, so a key code of 0
// cannot be written this way.
std::vector<int> codes_of(const char* typed) {
  std::vector<int> codes;
  for (const char* c = typed; *c != '\0'; ++c) codes.push_back(*c == '\n' ? 13 : static_cast<unsigned char>(*c));
  return codes;
}

}  // namespace

// The screen before the first redraw reads like the console session, whether
// the answers were piped or typed into the window.
TEST(screen_text, dialogue_shows_prompts_and_answers) {
  const struct Case {
    const char* answers;
    std::vector<std::string> rows;
  } cases[] = {
      {"n\n5, 5, -5, -5\n1, 0.5, 0.5\n",
       {"Do you want to use the default values? n", "Please enter MX, MY, mX, mY: 5, 5, -5, -5",
        "Please enter Grids ON/OFF[0/1], GX, GY: 1, 0.5, 0.5"}},
      {"yes\n", {"Do you want to use the default values? yes"}},
      {"n\n\n1 2 3 4\nabc\n",  // an empty line, a mismatch, an answer not read at all
       {"Do you want to use the default values? n", "Please enter MX, MY, mX, mY:", "1 2 3 4",
        "Please enter Grids ON/OFF[0/1], GX, GY: abc"}},
      {"y", {"Do you want to use the default values? y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // Asserted, since the rows say nothing about the layout if the dialogue itself did not
    // succeed.
    ASSERT_TRUE(run_headless_dialogue(c.answers));
    EXPECT_EQ(screen_rows(), c.rows);
  }
}

TEST(screen_text, dialogue_typed_into_the_window) {
  // The "\b" takes back the 6 of "-6" before the 5 is typed, so the answer reads -5 both on the
  // screen and in view.mY.
  TypedKeys keys{codes_of("n\n5, 5, -5, -6\b5\n1, 0.5, 0.5\nx")};
  reset_program_state();
  // The console gets the address of a local variable, so its input has to be set back before this
  // test returns.
  console_use_input(read_typed_lines, &keys);
  // Silencing concerns the console's own output; the prompts must still reach the raster, as the
  // expected rows show.
  console_silence_output(true);
  clear_screen(display);
  screen_text_start();
  line_editor_reset();
  run_settings_dialogue();
  screen_text_stop();
  console_silence_output(false);
  console_use_input(nullptr, nullptr);
  EXPECT_EQ(screen_rows(), (std::vector<std::string>{"Do you want to use the default values? n",
                                                     "Please enter MX, MY, mX, mY: 5, 5, -5, -5",
                                                     "Please enter Grids ON/OFF[0/1], GX, GY: 1, 0.5, 0.5"}));
  EXPECT_EQ(view.mY, -5);
  EXPECT_EQ(view.GY, 0.5);
  EXPECT_EQ(keys.next, keys.codes.size() - 1);  // the key after the last Enter is left for the key loop
  line_editor_reset();
}
