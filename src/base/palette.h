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
