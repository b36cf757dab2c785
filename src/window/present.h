// Presenting: the raster put in the window through the VGA palette, enlarged
// by a whole number (or not, when the picture follows the window's size) and
// centred, with the held box outlined; and the raster pixel at a window point.
#pragma once

#include "window/sdl_state.h"

// The raster's pixels seen as an 8-bit surface, made again when the raster
// has been given another size; null when it cannot be made.
SDL_Surface* raster_surface();

// Puts the raster on the screen, enlarged nearest-neighbour and centred, the
// rest of the window black.
void present_frame();

// Shows what the console has drawn since the last frame before the wait
// sleeps; the events handled meanwhile are looked at again first. False when
// the frame was already up to date.
bool present_if_stale();

// The raster pixel at window coordinates, through the picture's placement.
struct PicturePixel {
  bool on_picture;
  int column, row;  // 0 when not on the picture
};

// Mouse events come in the window's own units, which a display that scales
// makes fewer than its device pixels.
PicturePixel pixel_at(int window_x, int window_y);
