#include "interaction/main_loop.h"

#include <cstdio>

#include "definition/function_source.h"
#include "expr/functions.h"
#include "interaction/dialogue.h"
#include "interaction/mouse.h"
#include "interaction/view.h"
#include "platform/display.h"
#include "platform/screen_text.h"
#include "plot/curve.h"
#include "plot/grid.h"
#include "plot/legend.h"

void redraw() {
  refresh_function_source();
  clear_screen();
  trace_curve();
  if (view.grid_on != 0) draw_grid();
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

// The box held, or none, outlined over the picture as shown.
void show_held_box(const Platform& platform, const MouseState& mouse) {
  if (platform.show_box == nullptr) return;
  PictureBox box;
  platform.show_box(platform.context, held_box(mouse, box) ? &box : nullptr);
}

// Applies the mouse event of a KEY_MOUSE; true when the View changed and the
// picture must be redrawn.
bool take_mouse_event(const Platform& platform, MouseState& mouse) {
  if (platform.read_mouse == nullptr) return false;
  const MouseOutcome outcome = apply_mouse_event(mouse, platform.read_mouse(platform.context));
  if (outcome.box_changed) show_held_box(platform, mouse);
  return outcome.view_changed;
}

// The next code: while a redraw for the mouse is due, only one already
// waiting, so that a burst of events is redrawn once, after its last.
int next_code(const Platform& platform, bool redraw_due) {
  if (redraw_due && platform.poll_key != nullptr) return platform.poll_key(platform.context);
  return platform.read_key(platform.context);
}

}  // namespace

// The second code of an extended key is read and dropped, so it is never
// taken for a command; letters work in either case. A change of the
// definition file redraws with the View unchanged. Every key command redraws
// at once; mouse events are gathered while more are waiting. Esc while a box
// is held only lets go of the box.
int run_key_loop(const Platform& platform) {
  MouseState mouse{};
  bool redraw_due = false;
  for (;;) {
    int code = next_code(platform, redraw_due);
    if (code == KEY_BREAK) return BREAK_STATUS;
    if (code == KEY_NONE) {
      redraw_and_tell(platform);
      redraw_due = false;
      continue;
    }
    if (code == KEY_MOUSE) {
      redraw_due = take_mouse_event(platform, mouse) || redraw_due;
      if (redraw_due && platform.poll_key == nullptr) {
        redraw_and_tell(platform);
        redraw_due = false;
      }
      continue;
    }
    if (code == 0) {
      if (platform.read_key(platform.context) == KEY_BREAK) return BREAK_STATUS;
      continue;
    }
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    if (code == KEY_ESC) {
      if (!cancel_box(mouse)) return ESC_STATUS;
      show_held_box(platform, mouse);
      continue;
    }
    if (code == KEY_FILE_CHANGED || apply_key_command(code)) {
      anchor_drag(mouse);
      redraw_and_tell(platform);
      redraw_due = false;
    }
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
