// The program's View and its commands: the default View, the scales, the
// commands that zoom, pan and change the grid, and a change of the picture's
// size.
#pragma once

#include "base/view.h"

constexpr double PAN_FRACTION = 0.2;

// The View on the picture.
extern View view;

// x from -10 to 10, y from -Y to Y where Y is the double nearest 10 H / W
// (7.5 at 640x480: plane units are square), grid off with spacing 1.
void apply_default_view();
// Derives xscale and yscale from the bounds and the picture's size.
void update_scales();
// The picture becomes size: the bounds keep the View's centre and its units
// per pixel, each new bound formed in extended precision and rounded to
// double. When those bounds would not be usable the View keeps its own, and
// only the scales follow the size.
void resize_view(PictureSize size);
// Keeps the View a command left when it is usable (view_is_usable);
// otherwise puts back `before`, the View before the command, and returns false.
bool keep_view_if_usable(const View& before);
// Applies the command of a key code (letters already folded to lower case)
// to the View; false when the code is not a command. A command whose result
// is not usable leaves the View as it was (and still counts as a command).
bool apply_key_command(int code);
