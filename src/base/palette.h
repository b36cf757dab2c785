// The 16 colours of the standard VGA default palette, as 8-bit red, green
// and blue: the 6-bit hardware values scaled by 255/63. The window and the
// render tool both show the raster through this table.
#pragma once

#include <cstdint>

struct PaletteColour {
  uint8_t red, green, blue;
};

constexpr int PALETTE_SIZE = 16;

constexpr PaletteColour VGA_PALETTE_RGB[PALETTE_SIZE] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The colours' names, as a listener is told which curve is which file's.
constexpr const char* PALETTE_NAMES[PALETTE_SIZE] = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

// Which colours a picture is written in: the VGA colours on black (the
// window's), or darker ones on white for paper.
enum class Theme { DARK, LIGHT };

// The light theme's colour for each index: white for the background (0),
// and for every index a picture draws a darker colour of the same hue. The
// curves keep a contrast of at least 3:1 against white, the numbers and the
// axes 4.5:1; the eight curve colours stay apart from each other and from the
// pale blue of the grid (1).
constexpr PaletteColour LIGHT_PALETTE_RGB[PALETTE_SIZE] = {
    {255, 255, 255}, {170, 190, 235}, {0, 110, 0},     {0, 110, 110}, {170, 0, 0}, {140, 0, 140},
    {150, 75, 0},    {80, 80, 80},    {128, 128, 128}, {0, 0, 230},   {0, 130, 0}, {0, 125, 140},
    {215, 30, 30},   {190, 0, 190},   {120, 110, 0},   {0, 0, 0},
};

// The 16 colours of a theme.
constexpr const PaletteColour* theme_palette(Theme theme) {
  return theme == Theme::LIGHT ? LIGHT_PALETTE_RGB : VGA_PALETTE_RGB;
}
