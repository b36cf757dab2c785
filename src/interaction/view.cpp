#include "interaction/view.h"

View view;

// One division in double: 10 H is exact.
void apply_default_view() {
  const double y = static_cast<double>(10 * view.height) / view.width;
  view.MX = 10;
  view.MY = y;
  view.mX = -10;
  view.mY = -y;
  view.grid_on = 0;
  view.GX = 1;
  view.GY = 1;
  update_scales();
}

// Every formula here is carried in extended precision and rounded to double
// only where it is stored: a View field or a command's shift.

void update_scales() {
  view.xscale = static_cast<double>((Extended{view.MX} - view.mX) / (view.width - 1));
  view.yscale = static_cast<double>((view.height - 1) / (Extended{view.MY} - view.mY));
}

// cx = mX + (MX - mX) / 2 and mX' = cx - (W' - 1) xscale / 2, MX' = cx + (W' - 1) xscale / 2;
// cy likewise, with (H' - 1) / yscale / 2 on each side.
void resize_view(PictureSize size) {
  const View before = view;
  const Extended cx = Extended{view.mX} + (Extended{view.MX} - view.mX) / 2;
  const Extended cy = Extended{view.mY} + (Extended{view.MY} - view.mY) / 2;
  const Extended half_width = (size.width - 1) * Extended{view.xscale} / 2;
  const Extended half_height = (size.height - 1) / Extended{view.yscale} / 2;
  view.mX = static_cast<double>(cx - half_width);
  view.MX = static_cast<double>(cx + half_width);
  view.mY = static_cast<double>(cy - half_height);
  view.MY = static_cast<double>(cy + half_height);
  view.width = size.width;
  view.height = size.height;
  update_scales();
  if (view_is_usable(view)) return;
  view.mX = before.mX;
  view.MX = before.MX;
  view.mY = before.mY;
  view.MY = before.MY;
  update_scales();
}

namespace {

// Moves the bounds lo and hi apart by the shift (negative: closer together).
// The shift is rounded to double before it is applied.
void widen(double& lo, double& hi, Extended shift_fraction) {
  const double shift = static_cast<double>((Extended{hi} - lo) * shift_fraction);
  hi = static_cast<double>(Extended{hi} + shift);
  lo = static_cast<double>(Extended{lo} - shift);
}

// Zoom out doubles the width and height around the centre: shift by a half.
void zoom_out() {
  widen(view.mX, view.MX, Extended{0.5});
  widen(view.mY, view.MY, Extended{0.5});
  update_scales();
}

// Zoom in halves them: shift each bound inwards by a quarter.
void zoom_in() {
  widen(view.mX, view.MX, Extended{-0.25});
  widen(view.mY, view.MY, Extended{-0.25});
  update_scales();
}

// A pan moves both bounds by one rounded shift and leaves the scales alone.
// direction is +1 towards larger values, -1 towards smaller.
void pan(double& lo, double& hi, int direction) {
  const double m = static_cast<double>((Extended{hi} - lo) * PAN_FRACTION);
  hi = static_cast<double>(direction > 0 ? Extended{hi} + m : Extended{hi} - m);
  lo = static_cast<double>(direction > 0 ? Extended{lo} + m : Extended{lo} - m);
}

// Applies the command of a key code to the View as it stands.
bool apply_command(int code) {
  switch (code) {
    case ',': zoom_out(); return true;
    case '.': zoom_in(); return true;
    case 'a': pan(view.mX, view.MX, +1); return true;  // the picture moves left
    case 'd': pan(view.mX, view.MX, -1); return true;  // the picture moves right
    case 'w': pan(view.mY, view.MY, -1); return true;  // the picture moves up
    case 'x': pan(view.mY, view.MY, +1); return true;  // the picture moves down
    case 'b':
      view.GX = view.GX / 2;
      view.GY = view.GY / 2;
      return true;
    case 't':
      view.GX = view.GX * 2;
      view.GY = view.GY * 2;
      return true;
    case 'g': view.grid_on = view.grid_on != 0 ? 0 : 1; return true;
    case 'n': view.numbers_on = view.numbers_on != 0 ? 0 : 1; return true;
    case 'p': view.points_on = view.points_on != 0 ? 0 : 1; return true;
    default: return false;
  }
}

}  // namespace

bool keep_view_if_usable(const View& before) {
  if (view_is_usable(view)) return true;
  view = before;
  return false;
}

// Far enough in one direction a bound overflows or a spacing reaches 0; the
// command that would get there is refused, so the next one still works.
bool apply_key_command(int code) {
  const View before = view;
  if (!apply_command(code)) return false;
  keep_view_if_usable(before);
  return true;
}
