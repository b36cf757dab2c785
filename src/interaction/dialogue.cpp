#include "interaction/dialogue.h"

#include <cmath>

#include "console/console.h"
#include "interaction/view.h"

namespace {

// Writes a question (no line feed follows it) and drops the rest of the line
// that held the previous answer, so that each answer is a line of its own.
void ask(const char* question) {
  console_write(question);
  console_drop_buffered_input();
}

// The first answer: only its first character counts.
bool wants_default_values() {
  ask("Do you want to use the default values? ");
  const int answer = console_read_char();
  return answer == 'y' || answer == 'Y';
}

// The two maxima come first. A field the answer does not supply keeps its value.
void ask_bounds() {
  ask("Please enter MX, MY, mX, mY: ");
  const ScanField bounds[] = {{.real = &view.MX}, {.real = &view.MY}, {.real = &view.mX}, {.real = &view.mY}};
  console_scan("%lf, %lf, %lf, %lf", bounds, 4);
}

// grid_on is 16 bits wide, so the integer is read wide and any nonzero
// answer is stored as 1: 65536 switches the grid on like any other.
void ask_grid() {
  ask("Please enter Grids ON/OFF[0/1], GX, GY: ");
  long long grid_answer = view.grid_on;
  const ScanField grid[] = {{.integer = &grid_answer}, {.real = &view.GX}, {.real = &view.GY}};
  console_scan("%d, %lf, %lf", grid, 3);
  view.grid_on = grid_answer != 0 ? 1 : 0;
}

}  // namespace

// The comparisons are written so that they fail for a NaN as well, although
// the reads never produce one.
void run_settings_dialogue() {
  if (wants_default_values()) {
    apply_default_view();
    return;
  }
  ask_bounds();
  ask_grid();
  const bool ordered = view.MX > view.mX && view.MY > view.mY;
  if (!(view.GX > 0) || !std::isfinite(view.GX)) view.GX = 1;
  if (!(view.GY > 0) || !std::isfinite(view.GY)) view.GY = 1;
  if (ordered) update_scales();
  // Bounds out of order, or so far apart or so close that a bound or a scale
  // leaves the doubles, give the defaults.
  if (!ordered || !view_is_usable(view)) apply_default_view();
}
