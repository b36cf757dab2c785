#include "interaction/headless.h"

#include "console/console.h"
#include "definition/function_source.h"
#include "interaction/dialogue.h"
#include "interaction/main_loop.h"
#include "interaction/platform.h"
#include "interaction/view.h"

namespace {

// The keyboard and mouse of one headless run: the codes still to be
// pressed, and the mouse events and sizes that the codes KEY_MOUSE and
// KEY_RESIZE stand for.
struct ScriptedKeyboard {
  const int* keys;
  int count;
  int next;
  const MouseEvent* mice;
  int mouse_count;
  int next_mouse;
  const PictureSize* sizes;
  int size_count;
  int next_size;
  const char* (*save_view)(void* context);
};

// The raster is plain memory, so there is always a display to draw on.
GraphicsResult open_memory_display(void*) { return {true, nullptr}; }

// The next scripted code, then the break key for as long as it is asked.
int read_scripted_key(void* context) {
  auto* keyboard = static_cast<ScriptedKeyboard*>(context);
  if (keyboard->next >= keyboard->count) return KEY_BREAK;
  return keyboard->keys[keyboard->next++];
}

// The next scripted code when there is one; the script never waits.
int poll_scripted_key(void* context) {
  const auto* keyboard = static_cast<const ScriptedKeyboard*>(context);
  return keyboard->next < keyboard->count ? read_scripted_key(context) : KEY_NONE;
}

// The next scripted mouse event; once they run out, a move off the picture,
// which changes nothing.
MouseEvent read_scripted_mouse(void* context) {
  auto* keyboard = static_cast<ScriptedKeyboard*>(context);
  if (keyboard->next_mouse >= keyboard->mouse_count) return {MouseAction::MOVE, MouseButton::NONE, false, 0, 0, 0};
  return keyboard->mice[keyboard->next_mouse++];
}

// The next scripted size; once they run out, the picture's own.
PictureSize read_scripted_size(void* context) {
  auto* keyboard = static_cast<ScriptedKeyboard*>(context);
  if (keyboard->next_size >= keyboard->size_count) return picture_size(view);
  return keyboard->sizes[keyboard->next_size++];
}

Platform scripted_platform(ScriptedKeyboard& keyboard) {
  return {.context = &keyboard,
          .enter_graphics_mode = open_memory_display,
          .read_key = read_scripted_key,
          .read_mouse = read_scripted_mouse,
          .poll_key = poll_scripted_key,
          .read_size = read_scripted_size,
          .save_view = keyboard.save_view};
}

// A fresh program's state, with the answers taken from text and the
// prompts kept off standard output.
void begin_headless_run(const char* answers, PictureSize size) {
  reset_program_state(size);
  console_use_text(answers != nullptr ? answers : DEFAULT_ANSWERS);
  console_silence_output(true);
}

void end_headless_run() {
  console_silence_output(false);
  console_use_text(nullptr);
}

}  // namespace

// The View starts all zero and the definition file is opened afresh, as at
// program start, so that every run draws what a fresh process would.
int run_headless(const int* keys, int key_count, const char* answers, const MouseEvent* mice, int mouse_count,
                 PictureSize size) {
  return run_headless_script({keys, key_count, mice, mouse_count, nullptr, 0}, answers, size);
}

int run_headless_script(const HeadlessScript& script, const char* answers, PictureSize size) {
  ScriptedKeyboard keyboard{script.keys,     script.keys == nullptr ? 0 : script.key_count,   0,
                            script.mice,     script.mice == nullptr ? 0 : script.mouse_count, 0,
                            script.sizes,    script.sizes == nullptr ? 0 : script.size_count, 0,
                            script.save_view};
  const Platform platform = scripted_platform(keyboard);
  begin_headless_run(answers, size);
  const int status = main_loop(platform);
  end_headless_run();
  return status;
}

bool run_headless_dialogue(const char* answers, PictureSize size) {
  ScriptedKeyboard keyboard{nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};
  const Platform platform = scripted_platform(keyboard);
  begin_headless_run(answers, size);
  const bool started = start_up(platform);
  end_headless_run();
  return started;
}
