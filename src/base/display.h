// The 640x480 raster of 16 colour indices that everything is drawn on, with
// its current colour and point. The window only shows it.
#pragma once

#include <cstdint>

constexpr int SCREEN_COLUMNS = 640;
constexpr int SCREEN_ROWS = 480;

struct Display {
  uint8_t pixels[SCREEN_ROWS][SCREEN_COLUMNS];  // colour index of each pixel, row by row
  int colour;                                   // current drawing colour
  int x, y;                                     // current point
};

extern Display display;

// Sets every pixel to colour 0.
void clear_screen();
// Makes index the current drawing colour.
void set_colour(int index);
// Makes (x, y) the current point; draws nothing.
void move_to(int x, int y);
// Draws from the current point to (x, y), both end pixels included, clipped
// to the screen; (x, y) becomes the current point.
void line_to(int x, int y);
