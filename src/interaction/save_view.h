// Key s: the picture as it is shown, kept in the current folder as a PNG and
// an SVG named by the time, curvplot-YYYYMMDD-HHMMSS.png and .svg, never
// replacing a file: a name taken gets -2, -3 and so on.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/palette.h"

// Writes the raster as a PNG in the colours given; false with error set.
using PngWriter = bool (*)(std::FILE* file, int scale, const PaletteColour* colours, std::string& error);

// The most names tried for one time: curvplot-...png up to curvplot-...-99.png.
constexpr int MOST_SAVE_NAMES = 99;

// Writes the raster (through write_png) and its drawing as an SVG, in the
// window's colours, under the first free pair of names for the local time
// now. Each name is taken with O_EXCL, then filled through a temporary file
// in the same folder renamed over it once complete. Says in title what was
// written ("curvplot — saved curvplot-20270102-134501.png and .svg") or why
// not; on failure neither file is left. True when both were written.
bool save_view(PngWriter write_png, std::time_t now, char* title, size_t size);
