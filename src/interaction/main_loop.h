// The program's start-up and its key loop: every command key and mouse
// command changes the View and redraws the whole picture (a burst of mouse
// events once, after its last); Esc ends the loop.
#pragma once

#include "base/redraw_check.h"
#include "interaction/mouse.h"
#include "interaction/platform.h"

// Exit status after Esc: the key's own code, as the program has always ended.
constexpr int ESC_STATUS = 27;
// Exit status after a break key (Ctrl-C or the close button).
constexpr int BREAK_STATUS = 130;
// The key that keeps the picture as shown in files (the platform's save_view).
constexpr int SAVE_KEY = 's';

// Follows each definition file by its name, clears the screen, traces the
// curves in turn, draws the grid, the numbers and the points' rings when each
// is on, and the legend over all when there are several files; no definition
// file is left open. False when the check stopped it: the raster then holds
// a picture half drawn. Without a check it never stops.
bool redraw(RedrawCheck& check);
void redraw();

// What the key loop keeps between codes: the mouse's gesture, whether a
// redraw is still to come, whether the next code is an extended key's
// second, and whether a redraw is under way.
struct KeyLoopState {
  MouseState mouse;
  bool redraw_due;
  bool second_code_next;
  bool drawing;    // the codes are taken while a redraw works: none redraws itself
  bool abandoned;  // the last redraw was abandoned: until the next, no code redraws itself
  bool save_due;   // s was pressed while the picture was not yet the View's: kept after the next redraw
};

// What run_key_loop_turn returns while the loop goes on: no exit status.
constexpr int KEY_LOOP_GOES_ON = -1;

// One turn of the key loop for a code read: a command key or a mouse event
// changes the View and redraws, a change of the definition file redraws.
// Returns ESC_STATUS or BREAK_STATUS when the code ends the loop,
// KEY_LOOP_GOES_ON otherwise. For a platform that hands codes over one event
// at a time (a redraw for the mouse is then at once when it has no poll_key).
// With poll_key, a redraw that takes long looks at the waiting codes every
// few milliseconds and takes them as they come: a break key or Esc ends the
// program then and there, and a code that changes the View abandons the
// redraw; the codes waiting are then all taken, and one redraw shows the View
// they leave.
int run_key_loop_turn(const Platform& platform, KeyLoopState& loop, int code);

// Runs the key loop, keys and mouse events, until Esc (ESC_STATUS; not while
// a box is held) or a break key (BREAK_STATUS).
int run_key_loop(const Platform& platform);

// Start-up up to the first redraw: opens and clears the display, and runs the
// settings dialogue with its prompts and answers drawn on the cleared raster.
// False, with a message on standard error, when the display cannot be opened.
bool start_up(const Platform& platform);

// Start-up and the key loop: start_up (NO_DISPLAY_STATUS when it fails), the
// first redraw, which wipes the dialogue, and the loop. Returns the exit status.
int main_loop(const Platform& platform);
