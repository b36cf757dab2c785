// The window's events turned into the key loop's codes: the key tables (the
// extended keys, Alt and Ctrl with a key, the break keys), typed text, the
// mouse's events at their raster pixels, and the queue the key read takes
// them from.
#pragma once

#include "base/view.h"
#include "window/sdl_state.h"

// Puts a code at the end of the queue (a break is also noted at once);
// dropped when the queue is full.
void push_code(int code);

// The oldest code; for a KEY_MOUSE its event becomes the one read_mouse gives.
int pop_code();

// The window's size in device pixels, as a size a picture may have: a
// window smaller or larger than those shows a part of the picture, or the
// picture centred on black.
PictureSize drawable_size();

// Once the picture is up and follows the window, a window of another size
// than the raster's asks for a KEY_RESIZE; read_size then gives the size
// the window has when the key loop comes to it.
void push_resize_when_due();

// Turns one event into the key codes it stands for (often none).
void queue_codes_of(const SDL_Event& event);
