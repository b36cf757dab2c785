/*
 * Shows the 8-bit raster in the window and maps window points back to raster pixels. A frame wraps
 * display.pixels in a palette surface, works out the enlargement and offset, blits, outlines the
 * held box and updates the window. pixel_at goes through the same placement, so the mouse and the
 * picture agree. The two surfaces kept in sdl last from frame to frame and are made again when
 * they no longer match.
 */
#include "window/present.h"

#include <algorithm>

#include "base/display.h"
#include "base/palette.h"

namespace {

// The VGA palette in SDL's form.
void load_vga_palette(SDL_Palette* palette) {
  SDL_Color colours[PALETTE_SIZE];
  for (int i = 0; i < PALETTE_SIZE; ++i)
    colours[i] = {VGA_PALETTE_RGB[i].red, VGA_PALETTE_RGB[i].green, VGA_PALETTE_RGB[i].blue, 255};
  SDL_SetPaletteColors(palette, colours, 0, PALETTE_SIZE);
}

Placement place_picture(int width, int height) {
  // Integer division gives the whole-number fit: a 640x480 raster in a 1500x1000 window gets scale
  // 2 and offset (110, 20). In a window smaller than the raster the scale stays 1 and the offsets
  // turn negative, which shows the picture's middle.
  const int scale = sdl.follows_size ? 1 : std::max(1, std::min(width / display.width, height / display.height));
  return {(width - display.width * scale) / 2, (height - display.height * scale) / 2, scale};
}

}  // namespace

SDL_Surface* raster_surface() {
  const SDL_Surface* shown = sdl.raster.get();
  if (shown != nullptr && shown->pixels == display.pixels.data() && shown->w == display.width &&
      shown->h == display.height)
    return sdl.raster.get();
  // The converted copy has the old raster's size, and raster_in_format_of compares only formats,
  // so it must go here.
  sdl.converted.reset();
  // The surface borrows display.pixels rather than copying them, so later drawing shows through
  // it; the pitch is the width, one byte per pixel.
  sdl.raster.reset(SDL_CreateRGBSurfaceWithFormatFrom(display.pixels.data(), display.width, display.height, 8,
                                                      display.width, SDL_PIXELFORMAT_INDEX8));
  if (sdl.raster != nullptr) load_vga_palette(sdl.raster->format->palette);
  return sdl.raster.get();
}

namespace {

// A copy of the raster in the target's pixel format, for the scaling blit,
// which needs source and target alike; null when it cannot be made.
SDL_Surface* raster_in_format_of(SDL_Surface* raster, const SDL_Surface* target) {
  SDL_Surface* copy = sdl.converted.get();
  if (copy == nullptr || copy->format->format != target->format->format) {
    sdl.converted.reset(SDL_CreateRGBSurfaceWithFormat(0, raster->w, raster->h, 0, target->format->format));
    copy = sdl.converted.get();
    if (copy == nullptr) return nullptr;
  }
  SDL_BlitSurface(raster, nullptr, copy, nullptr);
  return copy;
}

// Outlines the box held over the picture in the window, one raster pixel
// thick at the window's scale; the raster itself is left alone.
void outline_box(SDL_Surface* target, const Placement& at) {
  const PaletteColour white = VGA_PALETTE_RGB[BOX_COLOUR];
  const Uint32 colour = SDL_MapRGB(target->format, white.red, white.green, white.blue);
  const PixelBox& box = sdl.box;
  // The box's edges are inclusive, hence the + 1: columns 10 to 19 at scale 2 are 20 window pixels
  // wide.
  const int x = at.x + box.left * at.scale, y = at.y + box.top * at.scale;
  const int width = (box.right - box.left + 1) * at.scale, height = (box.bottom - box.top + 1) * at.scale;
  const SDL_Rect sides[] = {{x, y, width, at.scale},
                            {x, y + height - at.scale, width, at.scale},
                            {x, y, at.scale, height},
                            {x + width - at.scale, y, at.scale, height}};
  SDL_FillRects(target, sides, 4, colour);
}

}  // namespace

void present_frame() {
  SDL_Surface* target = SDL_GetWindowSurface(sdl.window);
  SDL_Surface* raster = raster_surface();
  if (target == nullptr || raster == nullptr) return;
  const Placement at = place_picture(target->w, target->h);
  SDL_Rect where = {at.x, at.y, display.width * at.scale, display.height * at.scale};
  if (where.x > 0 || where.y > 0) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  if (at.scale == 1) {
    SDL_BlitSurface(raster, nullptr, target, &where);
  } else if (SDL_Surface* copy = raster_in_format_of(raster, target)) {
    SDL_BlitScaled(copy, nullptr, target, &where);
  }
  if (sdl.box_shown) outline_box(target, at);
  SDL_UpdateWindowSurface(sdl.window);
  sdl.frame_stale = false;
}

bool present_if_stale() {
  if (!sdl.frame_stale) return false;
  present_frame();
  return true;
}

PicturePixel pixel_at(int window_x, int window_y) {
  int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
  SDL_GetWindowSize(sdl.window, &width, &height);
  SDL_GetWindowSizeInPixels(sdl.window, &pixel_width, &pixel_height);
  if (width > 0 && height > 0 && pixel_width > 0 && pixel_height > 0) {
    // The product is taken in long long so that it cannot overflow; in a window of 800 units and
    // 1600 pixels, unit 100 becomes pixel 200.
    window_x = static_cast<int>(static_cast<long long>(window_x) * pixel_width / width);
    window_y = static_cast<int>(static_cast<long long>(window_y) * pixel_height / height);
  } else {
    pixel_width = width;
    pixel_height = height;
  }
  const Placement at = place_picture(pixel_width, pixel_height);
  const int dx = window_x - at.x, dy = window_y - at.y;
  // Tested before dividing, since -1 / 2 is 0 and a point just left of the picture would pass for
  // column 0.
  const bool on_picture = dx >= 0 && dy >= 0 && dx < display.width * at.scale && dy < display.height * at.scale;
  return {on_picture, on_picture ? dx / at.scale : 0, on_picture ? dy / at.scale : 0};
}
