// The mouse events of curvplot-render's --events text, and the keys among
// them, as the codes and events of a windowless run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/mouse_event.h"
#include "base/view.h"

// The codes of a windowless run in order (KEY_MOUSE for each mouse event,
// KEY_RESIZE for each new size) and the mouse events and sizes those codes
// stand for.
struct ScriptedInput {
  std::vector<int> codes;
  std::vector<MouseEvent> mice;
  std::vector<PictureSize> sizes;
};

// The outcome of reading an --events text: ok, or what is wrong with it.
struct EventsResult {
  bool ok;
  std::string error;  // when not ok
};

// Reads items separated by ';', each of words separated by blanks; pixels are
// the picture's whole-number columns and rows, off the picture when outside
// 0..639 and 0..479:
//   wheel-in C R, wheel-out C R   one wheel notch away from or towards the user at (C, R)
//   wheel N C R                   N notches (a decimal number, fractions too; negative: towards)
//   drag C0 R0 C1 R1              the left button pressed at (C0, R0), moved to and released at (C1, R1)
//   box C0 R0 C1 R1               the same with the right button
//   press B C R, release B C R    button B (left or right) goes down or up at (C, R)
//   move C R                      the pointer moves to (C, R) with the buttons as they are
//   key K                         the key of code K (0 to 255), e.g. key 27 for Esc
//   resize W H                    the picture becomes W x H (a size --size takes), as a window resized
// Appends to input; fails on the first item that does not read.
EventsResult parse_events(std::string_view text, ScriptedInput& input);
