// The plotter without a window: the real start-up and key loop over a
// scripted keyboard and scripted dialogue answers, leaving the final picture
// in the raster. Used by the render tool and by tests.
#pragma once

#include "base/mouse_event.h"
#include "base/view.h"
#include "interaction/program_state.h"

// Runs the whole program (dialogue, first redraw, key loop)
// as if freshly started: the dialogue reads answers (null: "y\n", the
// defaults), the key loop reads the key_count codes of keys and then a break
// key; each code KEY_MOUSE among them is the next of the mouse_count events
// of mice. Mouse events are gathered as the window gathers a burst: the
// picture is redrawn before the next key command and at the end. Prompts are
// not shown. The picture has the size given. Returns main_loop's exit
// status: ESC_STATUS when a code was Esc (not letting go of a box),
// BREAK_STATUS when the keys ran out.
int run_headless(const int* keys, int key_count, const char* answers, const MouseEvent* mice = nullptr,
                 int mouse_count = 0, PictureSize size = DEFAULT_PICTURE);

// What a headless run is given to press: key codes, and the mouse events and
// picture sizes that its codes KEY_MOUSE and KEY_RESIZE stand for, in turn.
struct HeadlessScript {
  const int* keys;
  int key_count;
  const MouseEvent* mice;
  int mouse_count;
  const PictureSize* sizes;
  int size_count;
  // What key s does, as the window's Platform.save_view (null: nothing).
  const char* (*save_view)(void* context) = nullptr;
};

// run_headless with sizes too: each KEY_RESIZE gives the picture the next
// size, keeping the View's centre and units per pixel, as the window does
// when it is resized.
int run_headless_script(const HeadlessScript& script, const char* answers, PictureSize size = DEFAULT_PICTURE);

// Runs the start-up as run_headless does but stops before the first redraw,
// leaving in the raster the dialogue's prompts and answers as the console
// shows them on the screen. False only if the display could not be opened.
bool run_headless_dialogue(const char* answers, PictureSize size = DEFAULT_PICTURE);
