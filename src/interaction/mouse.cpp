#include "interaction/mouse.h"

#include <algorithm>
#include <cmath>

// Every new bound is carried in extended precision from the doubles it is
// made of (the pixel's plane point, the View's fields, a rounded shift) and
// rounded to double once, where it is stored.

namespace {

// Turning the wheel further than this in one event counts as this far; no
// real wheel does, and a hostile count would otherwise zoom for a long time.
constexpr double MAX_NOTCHES_AT_ONCE = 64;

}  // namespace

bool zoom_about_pixel_by(const View& from, int column, int row, double factor) {
  if (!std::isfinite(factor) || factor <= 0) return false;
  const View before = view;
  const double px = pixel_x(from, column), py = pixel_y(from, row);
  const auto zoomed = [factor](double fixed, double bound) {
    return static_cast<double>(Extended{fixed} - (Extended{fixed} - bound) * factor);
  };
  view = from;
  view.mX = zoomed(px, from.mX);
  view.MX = zoomed(px, from.MX);
  view.mY = zoomed(py, from.mY);
  view.MY = zoomed(py, from.MY);
  update_scales();
  return keep_view_if_usable(before);
}

// A notch halves the distances (exactly, as a division by 2 would) or
// doubles them.
bool zoom_about_pixel(int column, int row, bool zoom_in) {
  const View from = view;
  return zoom_about_pixel_by(from, column, row, zoom_in ? 0.5 : 2);
}

// The shifts are rounded to double before they move the bounds, as the pan
// keys' shifts are; a travel of 0 gives shifts of 0 and at_press's bounds.
bool pan_by_drag(const View& at_press, int c0, int r0, int c1, int r1) {
  const View before = view;
  const double dx = static_cast<double>((Extended{c1} - c0) * at_press.xscale);
  const double dy = static_cast<double>((Extended{r1} - r0) / Extended{at_press.yscale});
  view.mX = static_cast<double>(Extended{at_press.mX} - dx);
  view.MX = static_cast<double>(Extended{at_press.MX} - dx);
  view.MY = static_cast<double>(Extended{at_press.MY} + dy);
  view.mY = static_cast<double>(Extended{at_press.mY} + dy);
  view.xscale = at_press.xscale;
  view.yscale = at_press.yscale;
  return keep_view_if_usable(before);
}

bool zoom_into_box(int c0, int r0, int c1, int r1) {
  const int left = std::min(c0, c1), right = std::max(c0, c1);
  const int top = std::min(r0, r1), bottom = std::max(r0, r1);
  // Counted in a wider type: the corners may be any whole numbers.
  if (static_cast<long long>(right) - left + 1 < MIN_BOX_PIXELS) return false;
  if (static_cast<long long>(bottom) - top + 1 < MIN_BOX_PIXELS) return false;
  const View before = view;
  view.mX = pixel_x(before, left);
  view.MX = pixel_x(before, right);
  view.MY = pixel_y(before, top);
  view.mY = pixel_y(before, bottom);
  update_scales();
  return keep_view_if_usable(before);
}

namespace {

bool over_picture(const MouseEvent& event) {
  return event.on_picture && event.column >= 0 && event.column < view.width && event.row >= 0 &&
         event.row < view.height;
}

// Whole notches of the scroll turned so far, each one zoom about the event's
// pixel; the fraction left over waits for the next event. A zoom that is
// refused or changes nothing ends the turn, and its other whole notches with
// it: each of them would do the same.
bool turn_wheel(MouseState& mouse, const MouseEvent& event) {
  if (!over_picture(event) || !std::isfinite(event.notches)) return false;
  mouse.scroll = std::clamp(mouse.scroll + event.notches, -MAX_NOTCHES_AT_ONCE, MAX_NOTCHES_AT_ONCE);
  bool changed = false;
  while (mouse.scroll >= 1 || mouse.scroll <= -1) {
    const bool zoom_in = mouse.scroll > 0;
    mouse.scroll += zoom_in ? -1 : 1;
    const View before = view;
    if (!zoom_about_pixel(event.column, event.row, zoom_in) || same_frame(before, view)) {
      mouse.scroll = std::fmod(mouse.scroll, 1.0);
      break;
    }
    changed = true;
  }
  return changed;
}

void begin_gesture(MouseState& mouse, Gesture gesture, const MouseEvent& event) {
  mouse.gesture = gesture;
  mouse.at_press = view;
  mouse.press_column = mouse.column = event.column;
  mouse.press_row = mouse.row = event.row;
}

// A press on the picture starts a gesture; one held already ends first, as
// its release was lost (the box goes without zooming).
MouseOutcome press(MouseState& mouse, const MouseEvent& event) {
  if (!over_picture(event) || event.button == MouseButton::NONE) return {false, false};
  const bool box_went = mouse.gesture == Gesture::BOX;
  const Gesture gesture = event.button == MouseButton::LEFT ? Gesture::DRAG : Gesture::BOX;
  begin_gesture(mouse, gesture, event);
  return {false, box_went || gesture == Gesture::BOX};
}

// The pointer's pixel on the picture during a gesture; false when it did not move.
bool follow_pointer(MouseState& mouse, const MouseEvent& event) {
  if (!over_picture(event) || (event.column == mouse.column && event.row == mouse.row)) return false;
  mouse.column = event.column;
  mouse.row = event.row;
  return true;
}

bool releases(const MouseEvent& event, MouseButton button) {
  return event.action == MouseAction::RELEASE && event.button == button;
}

MouseOutcome drag(MouseState& mouse, const MouseEvent& event) {
  const View before = view;
  if (follow_pointer(mouse, event))
    pan_by_drag(mouse.at_press, mouse.press_column, mouse.press_row, mouse.column, mouse.row);
  if (releases(event, MouseButton::LEFT)) mouse.gesture = Gesture::NONE;
  return {!same_frame(before, view), false};
}

MouseOutcome box(MouseState& mouse, const MouseEvent& event) {
  const bool moved = follow_pointer(mouse, event);
  if (!releases(event, MouseButton::RIGHT)) return {false, moved};
  mouse.gesture = Gesture::NONE;
  return {zoom_into_box(mouse.press_column, mouse.press_row, mouse.column, mouse.row), true};
}

}  // namespace

// The wheel works during a gesture too; a drag then goes on from the zoomed
// View and the pointer where it is.
MouseOutcome apply_mouse_event(MouseState& mouse, const MouseEvent& event) {
  if (event.action == MouseAction::WHEEL) {
    const bool zoomed = turn_wheel(mouse, event);
    if (zoomed) anchor_drag(mouse);
    return {zoomed, false};
  }
  if (event.action == MouseAction::PRESS) return press(mouse, event);
  switch (mouse.gesture) {
    case Gesture::DRAG: return drag(mouse, event);
    case Gesture::BOX: return box(mouse, event);
    case Gesture::NONE: break;
  }
  return {false, false};
}

bool cancel_box(MouseState& mouse) {
  if (mouse.gesture != Gesture::BOX) return false;
  mouse.gesture = Gesture::NONE;
  return true;
}

void anchor_drag(MouseState& mouse) {
  if (mouse.gesture != Gesture::DRAG) return;
  mouse.at_press = view;
  mouse.press_column = mouse.column;
  mouse.press_row = mouse.row;
}

bool held_box(const MouseState& mouse, PixelBox& box) {
  if (mouse.gesture != Gesture::BOX) return false;
  box = {std::min(mouse.press_column, mouse.column), std::min(mouse.press_row, mouse.row),
         std::max(mouse.press_column, mouse.column), std::max(mouse.press_row, mouse.row)};
  return true;
}
