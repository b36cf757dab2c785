// The 8x16 console font the start-up questions are drawn in: one glyph for
// each byte, the byte read as Latin-1. The table is generated at build time
// from the system's console font; a byte without a glyph shows as a small box.
#pragma once

#include <cstdint>

constexpr int CONSOLE_GLYPH_WIDTH = 8;
constexpr int CONSOLE_GLYPH_HEIGHT = 16;

// Row by row from the top; in each row the most significant bit is the
// leftmost pixel.
extern const uint8_t CONSOLE_FONT[256][CONSOLE_GLYPH_HEIGHT];

// The glyph of the horizontal ellipsis, a character Latin-1 has no byte for.
extern const uint8_t CONSOLE_ELLIPSIS_GLYPH[CONSOLE_GLYPH_HEIGHT];

// The small box shown for a character the font has no glyph for.
extern const uint8_t CONSOLE_BOX_GLYPH[CONSOLE_GLYPH_HEIGHT];
