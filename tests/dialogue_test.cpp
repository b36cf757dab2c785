#include "interaction/dialogue.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "interaction/headless.h"
#include "interaction/view.h"
#include "view_text.h"

namespace {

// The View as start-up leaves it: all fields zero until the dialogue sets them.
View run_dialogue_on(const char* answers) {
  view = View{};
  console_use_text(answers);
  run_settings_dialogue();
  return view;
}

View default_view() {
  view = View{};
  apply_default_view();
  return view;
}

View chosen_view(double MX, double MY, double mX, double mY, int16_t grid_on, double GX, double GY) {
  view = View{};
  view.MX = MX;
  view.MY = MY;
  view.mX = mX;
  view.mY = mY;
  view.grid_on = grid_on;
  view.GX = GX;
  view.GY = GY;
  update_scales();
  return view;
}

struct DialogueCase {
  const char* answers;  // the lines the user types
  View expected;
};

// Everything the program writes to standard output while it runs.
std::string captured_output(void (*run)()) {
  fflush(stdout);
  FILE* file = tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(file), STDOUT_FILENO);
  run();
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text;
  rewind(file);
  for (int c = fgetc(file); c != EOF; c = fgetc(file)) text += static_cast<char>(c);
  fclose(file);
  return text;
}

// Runs the dialogue from a zeroed View with standard input taken from fd
// (closed when fd is -1), the way the plotter reads it.
void run_dialogue_on_standard_input(int fd) {
  const int saved = dup(STDIN_FILENO);
  if (fd >= 0) {
    dup2(fd, STDIN_FILENO);
  } else {
    close(STDIN_FILENO);
  }
  reset_program_state();
  console_silence_output(true);
  run_settings_dialogue();
  console_silence_output(false);
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace

TEST(dialogue, answers_give_the_view) {
  const View defaults = default_view();
  const View square = chosen_view(5, 5, -5, -5, 1, 0.5, 0.5);
  const DialogueCase cases[] = {
      {"y\n", defaults},
      {"Y\n5, 5, -5, -5\n1, 0.5, 0.5\n", defaults},
      {"yes\n", defaults},
      {"n\n5, 5, -5, -5\n1, 0.5, 0.5\n", square},
      {"\n5, 5, -5, -5\n1, 0.5, 0.5\n", square},             // just Enter asks on
      {" y\n5, 5, -5, -5\n1, 0.5, 0.5\n", square},           // a leading blank asks on
      {"n\n\n\n5, 5, -5, -5\n\n  \n1, 0.5, 0.5\n", square},  // empty lines are skipped
      {"n\n1, 2, 3, 4\n1, 0.5, 0.5\n", defaults},            // MX below mX: grid answer dropped too
      {"n\n1 2 3 4\n1, 0.5, 0.5\n", defaults},               // only MX read, so MY = mY = 0
      {"n\n5, 5, -5, -5\n1, 0, -2\n", chosen_view(5, 5, -5, -5, 1, 1, 1)},
      {"n\n5, 5, -5, -5\n7\n", chosen_view(5, 5, -5, -5, 1, 1, 1)},
      {"n\n5, 5, -5, -5\n65536, 2, 2\n", chosen_view(5, 5, -5, -5, 1, 2, 2)},
      {"n\n5, 5, -5, -5\n0, 2, 3\n", chosen_view(5, 5, -5, -5, 0, 2, 3)},
      {"n\n5, 5, -5, -5\n99999999999999999999, 2, 2\n", chosen_view(5, 5, -5, -5, 0, 1, 1)},
      {"n\n1e1, 2.5E-1, -1e1, -2.5e-1\n1, 2.5e0, 5E-1\n", chosen_view(10, 0.25, -10, -0.25, 1, 2.5, 0.5)},
      {"n\n+5, +5, -5, -5\n+1, +0.5, +0.5\n", square},
      // inf, nan and hexadecimal are no numbers: the reading stops there.
      {"n\ninf, 5, -5, -5\n1, 0.5, 0.5\n", defaults},
      {"n\n5, 5, -5, nan\n1, 0.5, 0.5\n", chosen_view(5, 5, -5, 0, 1, 0.5, 0.5)},
      {"n\n5, 5, 0x10, -5\n1, 0.5, 0.5\n", chosen_view(5, 5, 0, 0, 1, 0.5, 0.5)},
      {"n\n5, 5, -5, -5\n1, nan, 0.5\n", chosen_view(5, 5, -5, -5, 1, 1, 1)},
      // Bounds whose scales leave the doubles are unusable.
      {"n\n1e308, 5, -1e308, -5\n1, 1, 1\n", chosen_view(1e308, 5, -1e308, -5, 1, 1, 1)},
      {"n\n1e-320, 5, 0, -5\n1, 1, 1\n", chosen_view(1e-320, 5, 0, -5, 1, 1, 1)},
      {"n\n5, 1e-320, -5, 0\n1, 1, 1\n", defaults},      // yscale overflows
      {"n\n5e-324, 7.5, 0, -7.5\n0, 1, 1\n", defaults},  // a width of one denormal: xscale is 0
      {"n\n1e999, 5, -5, -5\n1, 1, 1\n", defaults},      // MX reads as infinite
      // A failed read's line is discarded: the next question reads a line of its own.
      {"n\n5, 5, -5,\nabc\n1, 0.5, 0.5\n", chosen_view(5, 5, -5, 0, 1, 0.5, 0.5)},  // first character bad
      {"n\n5, 5, -5,\n(0)\n1, 0.5, 0.5\n", chosen_view(5, 5, -5, 0, 1, 0.5, 0.5)},
      {"n\n5, 5, -5, x\n1, 0.5, 0.5\n", chosen_view(5, 5, -5, 0, 1, 0.5, 0.5)},  // bad after a number
      {"n\n5, 5, -5\n1, 0.5, 0.5\n", chosen_view(5, 5, -5, 0, 1, 0.5, 0.5)},     // line end after a number
      {"n\n5, 5, -5,\nabc\n", chosen_view(5, 5, -5, 0, 0, 1, 1)},                // then the end of input
      // End of input after each question.
      {"", defaults},
      {"n\n", defaults},
      {"n\n5, 5, -5, -5\n", chosen_view(5, 5, -5, -5, 0, 1, 1)},
      {"n\n5, 5", chosen_view(5, 5, 0, 0, 0, 1, 1)},
  };
  console_silence_output(true);
  for (const DialogueCase& c : cases) {
    SCOPED_TRACE(c.answers);
    EXPECT_EQ(view_text(run_dialogue_on(c.answers)), view_text(c.expected));
  }
  console_silence_output(false);
}

TEST(dialogue, prompts_in_order_without_line_feeds) {
  EXPECT_EQ(captured_output([] { run_dialogue_on("n\n5, 5, -5, -5\n1, 0.5, 0.5\n"); }),
            "Do you want to use the default values? "
            "Please enter MX, MY, mX, mY: "
            "Please enter Grids ON/OFF[0/1], GX, GY: ");
  EXPECT_EQ(captured_output([] { run_dialogue_on("y\n"); }), "Do you want to use the default values? ");
}

// The answers arrive as one burst of lines on a real pipe; each question
// gets its own line.
TEST(dialogue, typed_ahead_answers_through_a_pipe) {
  const View square = chosen_view(5, 5, -5, -5, 1, 0.5, 0.5);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string answers = "n\n5, 5, -5, -5\n1, 0.5, 0.5\n";
  ASSERT_EQ(write(ends[1], answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  close(ends[1]);
  run_dialogue_on_standard_input(ends[0]);
  close(ends[0]);
  EXPECT_EQ(view_text(view), view_text(square));
}

TEST(dialogue, closed_standard_input_gives_the_defaults) {
  const View defaults = default_view();
  run_dialogue_on_standard_input(-1);
  EXPECT_EQ(view_text(view), view_text(defaults));
}
