// The drawing as an SVG picture: one user unit a pixel (the viewBox is the
// picture's size), each curve's runs as polylines through the columns'
// centres at their unrounded rows, the grid's and axes' lines in the
// raster's columns and rows, and the numbers and names as text in a
// monospace face whose characters are as wide as the raster's cells.
#pragma once

#include <string>

#include "base/drawing.h"
#include "base/palette.h"

// The SVG text of the drawing in the colours of palette, shown at scale
// times the picture's size; replaces what out held.
void write_svg(const Drawing& drawing, const PaletteColour* palette, int scale, std::string& out);
