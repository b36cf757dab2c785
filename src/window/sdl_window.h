// The plotter's window: shows the raster through the VGA palette, turns the
// window's key events into the key codes of the key loop, and keeps the title
// a read-out of the view and of the point under the mouse pointer.
// Here the window opens and answers as the Platform; its jobs have a file
// each beside it: presenting (present), the title (window_title), the key
// tables and the mouse's events (event_codes), waiting (waiting) and the
// questions' input (answers), over the state they share (sdl_state.h).
#pragma once

#include <cstddef>

#include "files/change_watch.h"
#include "interaction/platform.h"

// Writes the title for the picture as it is now: with the coordinates of
// raster pixel (px, py) when the pointer is on the picture.
using ReadOut = void (*)(bool on_picture, int px, int py, char* out, size_t size);

// Where the start-up questions take their answers from.
enum class AnswerSource {
  STANDARD_INPUT,       // standard input as it comes (a pipe, a file); window keys wait for the key loop
  WINDOW,               // lines typed in the window; standard input is not read
  WINDOW_AND_TERMINAL,  // lines typed in the window or at the terminal on standard input
};

// The Platform of the window, whose title after each redraw and on every
// pointer move is read_out's; the window itself opens in its
// enter_graphics_mode, which fails with SDL's reason when there is no display.
// While it waits, the window also waits on the program's change watch
// (null: none), and while it waits for a key it redraws when the watch
// reports a change, on any video driver. While the start-up questions
// wait, the window shows them and takes the answers from `answers`; it
// listens to the window throughout, so the break keys end the program.
// The window opens with the View's picture size in device pixels. Unless the
// picture follows_size, that picture is shown enlarged by the largest whole
// number that fits the window; when it does, each resize of the window gives
// the key loop a KEY_RESIZE to the window's size in device pixels (SDL's
// high-DPI drawable size), within the sizes a picture may have.
// The window lives until the program ends; SDL is never shut down, because its
// shutdown can meet one of its own wake-up messages still on the way to the
// destroyed window, an X error that would end the program with status 1.
Platform sdl_window_platform(ReadOut read_out, ChangeWatch* changes, AnswerSource answers, bool follows_size = false);
