// Window keys typed at the start-up questions, on arbitrary bytes: each byte
// is a key code through the line editor, whose finished lines the console
// reads while the screen text draws them. The dialogue must always end with
// a usable View.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/display.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/screen_text.h"
#include "interaction/dialogue.h"
#include "interaction/view.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

struct Keys {
  const uint8_t* codes;
  size_t size;
  size_t next;
};

// Feeds key codes until a line is finished; the end of the codes ends the input.
long read_typed_lines(void* context, char* into, size_t room) {
  auto* keys = static_cast<Keys*>(context);
  while (!line_editor_has_line() && keys->next < keys->size) line_editor_take_key(keys->codes[keys->next++]);
  return static_cast<long>(line_editor_hand_over(into, room));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Keys keys{data, size, 0};
  console_silence_output(true);
  console_use_text(nullptr);
  console_use_input(read_typed_lines, &keys);
  clear_screen(display);
  screen_text_start();
  line_editor_reset();
  view = View{};
  run_settings_dialogue();
  screen_text_stop();
  console_use_input(nullptr, nullptr);
  require(view.MX > view.mX && view.MY > view.mY);
  require(view.GX > 0 && view.GY > 0);
  for (int y = 0; y < SCREEN_ROWS; ++y)
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
      require(raster_row(display, y)[x] == 0 || raster_row(display, y)[x] == TEXT_COLOUR);
  return 0;
}
