// The 8x8 console font the numbers on the picture are written in: one glyph
// for each byte, the byte read as Latin-1. The table is generated at build
// time from the system's console font; a byte without a glyph shows as a box.
#pragma once

#include <cstdint>

constexpr int LABEL_GLYPH_WIDTH = 8;
constexpr int LABEL_GLYPH_HEIGHT = 8;

// Row by row from the top; in each row the most significant bit is the
// leftmost pixel.
extern const uint8_t LABEL_FONT[256][LABEL_GLYPH_HEIGHT];
