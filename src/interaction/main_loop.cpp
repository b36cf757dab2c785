#include "interaction/main_loop.h"

#include <cstdio>

#include "base/display.h"
#include "base/drawing.h"
#include "console/screen_text.h"
#include "console/shown_text.h"
#include "definition/function_source.h"
#include "interaction/dialogue.h"
#include "interaction/mouse.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "plot/grid.h"
#include "plot/labels.h"
#include "plot/legend.h"
#include "plot/markers.h"

namespace {

bool draw_picture(RedrawCheck& check) {
  refresh_function_source(check);
  if (redraw_must_stop(check)) return false;
  size_display(display, picture_size(view));
  clear_screen(display);
  begin_drawing(display);
  if (!trace_curve(view, display, check)) return false;
  if (view.grid_on != 0) draw_grid(view, display);
  if (view.numbers_on != 0) draw_labels(view, display);
  if (view.points_on != 0) draw_markers(view, display);
  draw_legend(view, display);
  return true;
}

}  // namespace

// Whether drawn or stopped, a redraw leaves no definition file open.
bool redraw(RedrawCheck& check) {
  const bool drawn = draw_picture(check);
  release_function_files();
  return drawn;
}

void redraw() {
  RedrawCheck never = start_redraw_check(nullptr, nullptr);
  redraw(never);
}

namespace {

constexpr const char* WINDOW_TITLE = "curvplot";

void show_title(const Platform& platform, const char* title) {
  if (platform.set_title != nullptr) platform.set_title(platform.context, title);
}

int handle_code(const Platform& platform, KeyLoopState& loop, int code);

// What a redraw's looks at the input work on: the loop's state, and the exit
// status a code taken meanwhile gave.
struct InputDuringRedraw {
  const Platform* platform;
  KeyLoopState* loop;
  int status;
};

// Takes every code waiting, as the loop would; a code that would redraw only
// marks a redraw due, which abandons the one under way.
RedrawVerdict look_at_input(void* context) {
  auto& input = *static_cast<InputDuringRedraw*>(context);
  const Platform& platform = *input.platform;
  for (int code = platform.poll_key(platform.context); code != KEY_NONE; code = platform.poll_key(platform.context)) {
    input.status = handle_code(platform, *input.loop, code);
    if (input.status != KEY_LOOP_GOES_ON) return RedrawVerdict::END;
  }
  return input.loop->redraw_due ? RedrawVerdict::ABANDON : RedrawVerdict::GO_ON;
}

// The platform's clock, or the steady clock when it has none.
int64_t read_platform_clock(void* context) {
  const Platform& platform = *static_cast<InputDuringRedraw*>(context)->platform;
  return platform.clock != nullptr ? platform.clock(platform.context) : steady_clock_ns();
}

// The box held, or none, outlined over the picture as shown.
void show_held_box(const Platform& platform, const MouseState& mouse) {
  if (platform.show_box == nullptr) return;
  PixelBox box;
  platform.show_box(platform.context, held_box(mouse, box) ? &box : nullptr);
}

// Applies the mouse event of a KEY_MOUSE; true when the View changed and the
// picture must be redrawn.
bool apply_read_mouse_event(const Platform& platform, MouseState& mouse) {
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

// Keeps the picture as it is shown, and says in the title what was kept.
void save_shown_view(const Platform& platform) {
  if (platform.save_view != nullptr) show_title(platform, platform.save_view(platform.context));
}

// Redraws, looking at the input meanwhile when the platform can poll it; the
// picture is shown only when the redraw was not stopped. Returns the exit
// status of a code taken meanwhile, or KEY_LOOP_GOES_ON.
int redraw_now(const Platform& platform, KeyLoopState& loop) {
  loop.redraw_due = false;
  loop.drawing = true;
  InputDuringRedraw input{&platform, &loop, KEY_LOOP_GOES_ON};
  RedrawCheck check =
      start_redraw_check(platform.poll_key != nullptr ? look_at_input : nullptr, &input, read_platform_clock);
  const bool drawn = redraw(check);
  loop.drawing = false;
  loop.abandoned = !drawn;
  if (drawn && platform.after_redraw != nullptr) platform.after_redraw(platform.context);
  if (drawn && loop.save_due && input.status == KEY_LOOP_GOES_ON) {
    loop.save_due = false;
    save_shown_view(platform);
  }
  return input.status;
}

// A redraw asked for while one is under way, or after one was abandoned,
// only marks one due: the input waiting is taken first, as one burst.
int redraw_soon(const Platform& platform, KeyLoopState& loop) {
  if (loop.drawing || loop.abandoned) {
    loop.redraw_due = true;
    return KEY_LOOP_GOES_ON;
  }
  return redraw_now(platform, loop);
}

// A mouse event's change of the View is redrawn once no more input waits, or
// at once when the platform cannot tell.
int handle_mouse_code(const Platform& platform, KeyLoopState& loop) {
  if (apply_read_mouse_event(platform, loop.mouse)) loop.redraw_due = true;
  if (loop.redraw_due && platform.poll_key == nullptr) return redraw_now(platform, loop);
  return KEY_LOOP_GOES_ON;
}

// A new picture size keeps the View's centre and units per pixel; a drag goes
// on from the View it leaves. A burst of sizes (a window edge dragged) is
// redrawn once, as the mouse's events are.
int handle_resize_code(const Platform& platform, KeyLoopState& loop) {
  if (platform.read_size == nullptr) return KEY_LOOP_GOES_ON;
  const PictureSize size = platform.read_size(platform.context);
  if (!is_picture_size(size) || size == picture_size(view)) return KEY_LOOP_GOES_ON;
  resize_view(size);
  anchor_drag(loop.mouse);
  loop.redraw_due = true;
  if (platform.poll_key == nullptr) return redraw_now(platform, loop);
  return KEY_LOOP_GOES_ON;
}

// The second code of an extended key is dropped, so it is never taken for a
// command; a code that is no key (a mouse event, a change of the file) is
// never a second code, and a 0 that such a code follows waits for none:
// each mouse event is taken, so the events stay in step with their codes.
// Letters work in either case. A change of the definition file
// redraws with the View unchanged. Every key command redraws at once (unless
// a redraw is under way or was abandoned), and a drag goes on from the View
// it leaves; s keeps the picture, redrawing nothing (during a redraw, once it
// is done), and the title says what was kept. Esc while a box is held only lets go of it.
int handle_code(const Platform& platform, KeyLoopState& loop, int code) {
  if (code == KEY_BREAK) return BREAK_STATUS;
  const bool second_code = loop.second_code_next && code >= 0;
  if (code < 0) loop.second_code_next = false;
  if (second_code) {
    loop.second_code_next = false;
  } else if (code == KEY_NONE) {
    return redraw_now(platform, loop);
  } else if (code == KEY_MOUSE) {
    return handle_mouse_code(platform, loop);
  } else if (code == KEY_RESIZE) {
    return handle_resize_code(platform, loop);
  } else if (code == 0) {
    loop.second_code_next = true;
  } else {
    if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
    if (code == KEY_ESC) {
      if (!cancel_box(loop.mouse)) return ESC_STATUS;
      show_held_box(platform, loop.mouse);
    } else if (code == KEY_FILE_CHANGED) {
      note_function_files_changed();
      return redraw_soon(platform, loop);
    } else if (code == SAVE_KEY) {
      // During a redraw, or before the one due, the raster is not yet the
      // picture of the View: it is kept once the redraw is done.
      if (loop.drawing || loop.abandoned || loop.redraw_due) {
        loop.save_due = true;
      } else {
        save_shown_view(platform);
      }
    } else if (apply_key_command(code)) {
      anchor_drag(loop.mouse);
      return redraw_soon(platform, loop);
    }
  }
  return KEY_LOOP_GOES_ON;
}

}  // namespace

int run_key_loop_turn(const Platform& platform, KeyLoopState& loop, int code) {
  return handle_code(platform, loop, code);
}

namespace {

// Mouse events are gathered while more are waiting; an extended key's second
// code is read as it comes.
int run_loop(const Platform& platform, KeyLoopState& loop) {
  for (;;) {
    const int code = next_code(platform, loop.redraw_due && !loop.second_code_next);
    const int status = handle_code(platform, loop, code);
    if (status != KEY_LOOP_GOES_ON) return status;
  }
}

}  // namespace

int run_key_loop(const Platform& platform) {
  KeyLoopState loop{};
  return run_loop(platform, loop);
}

bool start_up(const Platform& platform) {
  size_display(display, picture_size(view));
  const GraphicsResult graphics = platform.enter_graphics_mode(platform.context);
  if (!graphics.ok) {
    std::fprintf(stderr, "curvplot: cannot open the graphics display: %s\n", shown_text(graphics.reason).c_str());
    return false;
  }
  clear_screen(display);
  show_title(platform, DIALOGUE_TITLE);
  screen_text_start();
  run_settings_dialogue();
  screen_text_stop();
  show_title(platform, WINDOW_TITLE);
  return true;
}

// The first redraw looks at the input as every other one does: the keys
// typed while it works count, and a break key ends it.
int main_loop(const Platform& platform) {
  if (!start_up(platform)) return NO_DISPLAY_STATUS;
  KeyLoopState loop{};
  const int status = redraw_now(platform, loop);
  return status != KEY_LOOP_GOES_ON ? status : run_loop(platform, loop);
}
