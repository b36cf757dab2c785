// The program's state, and the one reset that gives a fresh run all of it as
// a new process finds it: the window's plotter, every windowless run (the
// render tool, the tests) and the page all start from it.
#pragma once

#include "base/view.h"

constexpr PictureSize DEFAULT_PICTURE{DEFAULT_WIDTH, DEFAULT_HEIGHT};

// Puts the state of every module back as a fresh process finds it, for a
// picture of the size given:
//   - the View (interaction/view): all zero but for the picture's size;
//   - the raster (base/display): of that size, black;
//   - the numbers' layout (plot/labels) and the points' (plot/markers): none;
//   - the function sources (definition/function_source): no file open, no
//     test function; the files' names stay as they were set;
//   - the console (console/console): reading standard input and writing its
//     prompts.
// The function table is filled at compile time and has no state.
void reset_program_state(PictureSize size = DEFAULT_PICTURE);
