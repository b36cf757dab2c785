#include "window/answers.h"

#include <unistd.h>

#include "console/line_editor.h"
#include "window/event_codes.h"
#include "window/present.h"
#include "window/sdl_state.h"
#include "window/waiting.h"

// The console's input while the start-up questions wait with the answers on
// standard input: it is read once it has something, and meanwhile the
// window's events are handled, so the break keys end the program at once and
// other keys wait for the key loop. After a break the input ends, for this
// read and every later one.
long read_answers(void*, char* into, size_t room) {
  sdl.frame_stale = true;  // the console has written since it last asked
  for (;;) {
    if (handle_pending_event()) continue;
    if (sdl.break_requested) return 0;
    if (present_if_stale()) continue;
    if (wait_for_input(STDIN_FILENO)) return read(STDIN_FILENO, into, room);
  }
}

namespace {

// Gives the window's key codes to the line editor, oldest first, until one
// finishes a line; the codes after it stay for the key loop. True when a
// line was finished.
bool edit_queued_codes() {
  while (sdl.queue_size > 0) {
    const bool finished = line_editor_take_key(pop_code());
    sdl.frame_stale = true;
    if (finished) return true;
  }
  return false;
}

}  // namespace

// The console's input while the questions are asked in the window: the lines
// typed in the window and, when standard input is a terminal, the lines typed
// there, each handed over once finished, in the order finished. A terminal
// in its usual line mode hands over only whole lines, which it has echoed
// itself. After a break the input ends, for this read and every later one.
long read_window_answers(void*, char* into, size_t room) {
  const int terminal = sdl.answers == AnswerSource::WINDOW_AND_TERMINAL ? STDIN_FILENO : -1;
  sdl.frame_stale = true;  // the console has written since it last asked
  for (;;) {
    if (sdl.break_requested) return 0;
    if (line_editor_has_line()) return static_cast<long>(line_editor_hand_over(into, room));
    if (edit_queued_codes()) continue;
    if (handle_pending_event()) continue;
    if (present_if_stale()) continue;
    if (wait_for_input(terminal)) return read(terminal, into, room);
  }
}
