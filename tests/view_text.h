// Test helper: a View as one line of text with every field exact, so that two
// Views compared as text differ in one line that names the fields apart.
#pragma once

#include <cstdio>
#include <string>

#include "interaction/view.h"

inline std::string view_text(const View& v) {
  char text[512];
  std::snprintf(text, sizeof text,
                "mX=%.17g mY=%.17g MX=%.17g MY=%.17g xscale=%.17g yscale=%.17g grid_on=%d GX=%.17g GY=%.17g", v.mX,
                v.mY, v.MX, v.MY, v.xscale, v.yscale, v.grid_on, v.GX, v.GY);
  return text;
}
