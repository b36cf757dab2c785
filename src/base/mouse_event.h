// The mouse as a platform hands it to the key loop: what happened and at
// which pixel of the picture, in raster columns and rows. Each platform finds
// the pixel through its own placement of the picture; the key loop turns the
// events into View commands.
#pragma once

enum class MouseAction {
  WHEEL,    // the wheel turned by `notches`
  PRESS,    // `button` went down
  MOVE,     // the pointer moved while a button is held
  RELEASE,  // `button` came up
};

enum class MouseButton { NONE, LEFT, RIGHT };

struct MouseEvent {
  MouseAction action;
  MouseButton button;  // for PRESS and RELEASE
  bool on_picture;     // the pointer is over the picture: column and row mean something
  int column, row;     // the raster pixel under the pointer
  double notches;      // for WHEEL: turned away from the user (negative: towards), fractions too
};

// The palette colour a box being dragged is outlined in: white.
constexpr int BOX_COLOUR = 15;
