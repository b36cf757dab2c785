// The raster as a PNG file: a 4-bit palette picture in the 16 colours of a theme,
// each pixel enlarged to scale x scale. The native build writes it through
// libpng; the WebAssembly build, which has no libpng, writes the same pixels
// with a small encoder of its own.
#pragma once

#include <cstdio>
#include <string>

#include "base/palette.h"

// The largest enlargement of a pixel, and the most pixels the enlarged
// picture may have on a side: the default picture's width enlarged so.
constexpr int MAX_SCALE = 16;
constexpr int MAX_PNG_SIDE = 640 * MAX_SCALE;

// Writes the picture to file in the 16 colours given (a theme's palette).
// False with error set (the system's reason for a failed write) on failure.
bool write_png(std::FILE* file, int scale, const PaletteColour* colours, std::string& error);
