/*
 * Checks whether one View's numbers can be drawn and whether two Views share a frame.
 */
#include "base/view.h"

#include <cmath>

bool view_is_usable(const View& v) {
  const bool bounds = std::isfinite(v.mX) && std::isfinite(v.MX) && std::isfinite(v.mY) && std::isfinite(v.MY) &&
                      v.MX > v.mX && v.MY > v.mY;
  // Negative scales pass; a zero yscale would make row_y divide by zero.
  const bool scales = std::isfinite(v.xscale) && v.xscale != 0 && std::isfinite(v.yscale) && v.yscale != 0;
  const bool grid = std::isfinite(v.GX) && v.GX > 0 && std::isfinite(v.GY) && v.GY > 0;
  return bounds && scales && grid;
}

bool same_frame(const View& a, const View& b) {
  // Equality is exact, and views differing only in grid, number or point settings still match.
  return a.width == b.width && a.height == b.height && a.mX == b.mX && a.MX == b.MX && a.mY == b.mY && a.MY == b.MY &&
         a.xscale == b.xscale && a.yscale == b.yscale;
}
