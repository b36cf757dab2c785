// The mouse's View commands: the wheel zooms about the pixel under the
// pointer, a drag with the left button pans, a drag with the right button
// outlines a box to zoom into. Pixels are the picture's columns and rows, so
// every platform (the window, the windowless run) finds them its own way and
// applies the same commands.
#pragma once

#include "base/mouse_event.h"
#include "base/pixel_box.h"
#include "interaction/view.h"

// A box covering fewer columns or rows than this zooms into nothing.
constexpr int MIN_BOX_PIXELS = 4;

// One wheel notch at pixel (column, row): zoom_in halves the width and height
// about the pixel's plane point, otherwise they double; the point stays under
// the pixel. False, the View unchanged, when the result is not usable.
bool zoom_about_pixel(int column, int row, bool zoom_in);

// A pinch of two fingers from the View `from`: the bounds move about the
// plane point of pixel (column, row) of `from` as a wheel notch's do, with the
// notch's factor 1/2 (or 2) replaced by `factor`, the fingers' distance at the
// pinch's start over their distance now. False, the View unchanged, when
// the factor is not finite and positive or the result is not usable.
bool zoom_about_pixel_by(const View& from, int column, int row, double factor);

// The View becomes at_press (the View when the drag's button went down at
// (c0, r0)) moved by the pointer's travel to (c1, r1), with at_press's
// scales; back at the start it is at_press exactly. False, the View
// unchanged, when the result is not usable.
bool pan_by_drag(const View& at_press, int c0, int r0, int c1, int r1);

// Zooms into the box with corners (c0, r0) and (c1, r1): the corners' plane
// points become the bounds. False, the View unchanged, when the box covers
// fewer than MIN_BOX_PIXELS columns or rows or the result is not usable.
bool zoom_into_box(int c0, int r0, int c1, int r1);

// A gesture in progress.
enum class Gesture { NONE, DRAG, BOX };

// What the mouse does between events: the gesture in progress and the
// wheel's turning that has not yet made a whole notch. Zero is the state
// before the first event.
struct MouseState {
  Gesture gesture;
  View at_press;                // the View when the drag was pressed (or last re-anchored)
  int press_column, press_row;  // where the gesture began
  int column, row;              // its last pixel on the picture
  double scroll;                // wheel notches turned and not yet zoomed: less than one either way
};

// What one mouse event changed.
struct MouseOutcome {
  bool view_changed;  // the View is not what it was: redraw
  bool box_changed;   // the box to outline appeared, moved or went
};

// Applies one mouse event: the wheel zooms once per whole notch turned; a
// left press on the picture starts a drag and each move pans; a right press
// starts a box, each move moves its corner and the release zooms into it.
// Events off the picture are not taken, except a release, which ends the
// gesture at its last pixel on the picture. A press while a gesture is held
// (its release was lost) lets go of that gesture first, a box without zooming.
MouseOutcome apply_mouse_event(MouseState& mouse, const MouseEvent& event);

// Esc while a box is held: the box goes and nothing zooms. False when no box
// was held.
bool cancel_box(MouseState& mouse);

// After a key changed the View in the middle of a drag, the drag goes on from
// the View as it is now and the pointer where it is.
void anchor_drag(MouseState& mouse);

// The box to outline while one is held: true with its pixels in box.
bool held_box(const MouseState& mouse, PixelBox& box);
