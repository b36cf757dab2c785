// The View's key commands: the default View, the scales, and the commands
// that zoom, pan and change the grid.
#pragma once

#include "base/view.h"

constexpr double PAN_FRACTION = 0.2;

// x from -10 to 10, y from -7.5 to 7.5, grid off with spacing 1.
void apply_default_view();
// Derives xscale and yscale from the bounds.
void update_scales();
// True when the View can be drawn: finite bounds with MX above mX and MY above
// mY, finite nonzero scales, and grid spacings that are finite and positive.
bool view_is_usable(const View& candidate);
// Applies the command of a key code (letters already folded to lower case)
// to the View; false when the code is not a command. A command whose result
// is not usable leaves the View as it was (and still counts as a command).
bool apply_key_command(int code);
