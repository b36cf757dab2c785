#include "console/line_editor.h"

#include <cstring>

#include "console/screen_text.h"

namespace {

// The finished lines waiting for the console, and where a key code stands.
struct LineEditor {
  char lines[LINE_EDITOR_CAPACITY];  // finished lines not yet handed over, in the order finished
  int size;                          // bytes held in lines
  bool second_code_next;             // a 0 came: the next code is an extended key's second
};

LineEditor editor = {{}, 0, false};

bool is_printable(int code) { return (code >= 32 && code <= 126) || (code >= 160 && code <= 255); }

// Moves the typed line, with a line feed, behind the lines already finished.
// The line goes off the screen: the console shows it again as it reads it,
// in its place among the prompts. False, leaving the line being typed, when
// the finished lines leave no room for it.
bool finish_line() {
  if (editor.size + TYPED_LINE_CAPACITY + 1 > LINE_EDITOR_CAPACITY) return false;
  editor.size += screen_text_take_typed_line(editor.lines + editor.size);
  editor.lines[editor.size++] = '\n';
  return true;
}

}  // namespace

void line_editor_reset() {
  char discarded[TYPED_LINE_CAPACITY];
  screen_text_take_typed_line(discarded);
  editor.size = 0;
  editor.second_code_next = false;
}

bool line_editor_take_key(int code) {
  if (editor.second_code_next) {
    editor.second_code_next = false;
    return false;
  }
  if (code == 0) {
    editor.second_code_next = true;
  } else if (code == KEY_ENTER) {
    return finish_line();
  } else if (code == KEY_BACKSPACE) {
    screen_text_rub_out();
  } else if (is_printable(code)) {
    screen_text_type(static_cast<char>(code));
  }
  return false;
}

bool line_editor_has_line() { return editor.size > 0; }

size_t line_editor_hand_over(char* into, size_t room) {
  const size_t count = static_cast<size_t>(editor.size) < room ? static_cast<size_t>(editor.size) : room;
  std::memcpy(into, editor.lines, count);
  std::memmove(editor.lines, editor.lines + count, static_cast<size_t>(editor.size) - count);
  editor.size -= static_cast<int>(count);
  return count;
}
