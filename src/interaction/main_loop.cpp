#include "interaction/main_loop.h"

#include <cstdio>

#include "definition/function_source.h"
#include "expr/functions.h"
#include "interaction/dialogue.h"
#include "interaction/view.h"
#include "platform/display.h"
#include "platform/screen_text.h"
#include "plot/curve.h"
#include "plot/grid.h"
#include "plot/labels.h"
#include "plot/legend.h"

void redraw() {
  refresh_function_source();
  clear_screen();
  trace_curve();
  if (view.grid_on != 0) draw_grid();
  if (view.numbers_on != 0) draw_labels();
  draw_legend();
}

namespace {

constexpr const char* WINDOW_TITLE = "curvplot";
constexpr const char* DIALOGUE_TITLE = "curvplot: answer the questions";

void show_title(const Platform& platform, const char* title) {
  if (platform.set_title != nullptr) platform.set_title(platform.context, title);
}

void redraw_and_tell(const Platform& platform) {
  redraw();
  if (platform.after_redraw != nullptr) platform.after_redraw(platform.context);
}

}  // namespace

// The second code of an extended key is read and dropped, so it is never
// taken for a command; letters work in either case. A change of the
// definition file redraws with the View unchanged.
int run_key_loop(const Platform& platform) {
  for (;;) {
    int code = platform.read_key(platform.context);
    if (code == KEY_BREAK) return BREAK_STATUS;
    if (code == 0) {
      if (platform.read_key(platform.context) == KEY_BREAK) return BREAK_STATUS;
      continue;
    }
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    if (code == KEY_ESC) return ESC_STATUS;
    if (code == KEY_FILE_CHANGED) {
      redraw_and_tell(platform);
      continue;
    }
    if (apply_key_command(code)) redraw_and_tell(platform);
  }
}

bool start_up(const Platform& platform) {
  build_function_table();
  const GraphicsResult graphics = platform.enter_graphics_mode(platform.context);
  if (!graphics.ok) {
    std::fprintf(stderr, "curvplot: cannot open the graphics display: %s\n", graphics.reason);
    return false;
  }
  clear_screen();
  show_title(platform, DIALOGUE_TITLE);
  screen_text_start();
  run_settings_dialogue();
  screen_text_stop();
  show_title(platform, WINDOW_TITLE);
  return true;
}

int main_loop(const Platform& platform) {
  if (!start_up(platform)) return NO_DISPLAY_STATUS;
  redraw_and_tell(platform);
  return run_key_loop(platform);
}
