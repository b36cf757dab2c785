// The drawing as a one-page PDF: the same picture as the SVG writer's, with
// its curves and lines as vector strokes and its numbers and names as text
// in DejaVu Sans Mono, embedded. Written through cairo; a build without
// cairo (the WebAssembly one) writes no PDF.
#pragma once

#include <cstdio>
#include <string>

#include "base/drawing.h"
#include "base/palette.h"

// Writes the drawing to file in the colours of palette, a pixel being scale
// points. False with error set on failure: the system's reason for a failed
// write, or why no PDF can be made (the font is missing, no cairo).
bool write_pdf(std::FILE* file, const Drawing& drawing, const PaletteColour* palette, int scale, std::string& error);
