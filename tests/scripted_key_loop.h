// The key loop's tests' machine: a keyboard and mouse that play a script of
// codes and mouse events, then the break key, counting the redraws and
// recording each box shown, with a clock of its own; and the fixture that starts each test from the
// default View with a flat function.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"

struct ScriptedInput {
  std::vector<int> codes;
  std::vector<MouseEvent> mice = {};  // one for each KEY_MOUSE in codes
  bool gathers = false;               // poll_key is offered, so the loop can gather mouse events
  // How far the clock moves each time it is read: by default it stands still,
  // so a redraw never looks at the codes waiting, however long it takes;
  // REDRAW_LOOK_INTERVAL_NS makes every question a redraw asks a look.
  int64_t clock_step = 0;
  int64_t clock = 0;
  size_t next = 0, next_mouse = 0;
  int redraws = 0;
  std::vector<bool> boxes_shown = {};  // each show_box call: a box, or none
  std::vector<int> saves = {};         // each save_view call: the redraws finished by then
};

inline int read_scripted_code(void* context) {
  auto* input = static_cast<ScriptedInput*>(context);
  return input->next < input->codes.size() ? input->codes[input->next++] : KEY_BREAK;
}
inline int poll_scripted_code(void* context) {
  auto* input = static_cast<ScriptedInput*>(context);
  return input->next < input->codes.size() ? read_scripted_code(context) : KEY_NONE;
}
inline MouseEvent read_scripted_mouse_event(void* context) {
  auto* input = static_cast<ScriptedInput*>(context);
  return input->mice.at(input->next_mouse++);
}
inline int64_t read_scripted_clock(void* context) {
  auto* input = static_cast<ScriptedInput*>(context);
  return input->clock += input->clock_step;
}
inline void count_scripted_redraw(void* context) { ++static_cast<ScriptedInput*>(context)->redraws; }
inline void record_scripted_box(void* context, const PixelBox* box) {
  static_cast<ScriptedInput*>(context)->boxes_shown.push_back(box != nullptr);
}

inline const char* record_scripted_save(void* context) {
  auto* input = static_cast<ScriptedInput*>(context);
  input->saves.push_back(input->redraws);
  return "saved";
}

inline Platform scripted_input_platform(ScriptedInput& input) {
  return {.context = &input,
          .read_key = read_scripted_code,
          .after_redraw = count_scripted_redraw,
          .read_mouse = read_scripted_mouse_event,
          .show_box = record_scripted_box,
          .poll_key = input.gathers ? poll_scripted_code : nullptr,
          .clock = read_scripted_clock,
          .save_view = record_scripted_save};
}

// Runs the key loop over the script; returns its status.
inline int run_scripted_key_loop(ScriptedInput& input) { return run_key_loop(scripted_input_platform(input)); }

class KeyLoopTest : public testing::Test {
 protected:
  static FunctionAnswer flat(double) { return {true, 0}; }
  void SetUp() override {
    set_test_function(flat);
    apply_default_view();
  }
  void TearDown() override { reset_program_state(); }
};
