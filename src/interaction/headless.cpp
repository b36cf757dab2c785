#include "interaction/headless.h"

#include "definition/function_source.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "plot/labels.h"

namespace {

constexpr const char* DEFAULT_ANSWERS = "y\n";

// The keyboard of one headless run: the codes still to be pressed.
struct ScriptedKeyboard {
  const int* keys;
  int count;
  int next;
};

// The raster is plain memory, so there is always a display to draw on.
GraphicsResult open_memory_display(void*) { return {true, nullptr}; }

// The next scripted code, then the break key for as long as it is asked.
int read_scripted_key(void* context) {
  auto* keyboard = static_cast<ScriptedKeyboard*>(context);
  if (keyboard->next >= keyboard->count) return KEY_BREAK;
  return keyboard->keys[keyboard->next++];
}

// A fresh program's state, with the answers taken from text and the
// prompts kept off standard output.
void begin_headless_run(const char* answers) {
  reset_program_state();
  console_use_text(answers != nullptr ? answers : DEFAULT_ANSWERS);
  console_silence_output(true);
}

void end_headless_run() {
  console_silence_output(false);
  console_use_text(nullptr);
}

}  // namespace

void reset_program_state() {
  view = View{};
  reset_labels();
  set_test_function(nullptr);
  reset_function_source();
  console_use_input(nullptr, nullptr);
  console_use_text(nullptr);
  console_silence_output(false);
}

// The View starts all zero and the definition file is opened afresh, as at
// program start, so that every run draws what a fresh process would.
int run_headless(const int* keys, int key_count, const char* answers) {
  ScriptedKeyboard keyboard{keys, keys == nullptr ? 0 : key_count, 0};
  const Platform platform{&keyboard, open_memory_display, read_scripted_key, nullptr, nullptr};
  begin_headless_run(answers);
  const int status = main_loop(platform);
  end_headless_run();
  return status;
}

bool run_headless_dialogue(const char* answers) {
  ScriptedKeyboard keyboard{nullptr, 0, 0};
  const Platform platform{&keyboard, open_memory_display, read_scripted_key, nullptr, nullptr};
  begin_headless_run(answers);
  const bool started = start_up(platform);
  end_headless_run();
  return started;
}
