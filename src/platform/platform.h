// What the key loop needs from the machine it runs on: a display to open,
// keys to read and a title to show. The SDL window provides it for the
// plotter; tests and the render tool provide scripted ones.
#pragma once

#include "platform/key_codes.h"

struct GraphicsResult {
  bool ok;
  const char* reason;  // why the display could not be opened, when not ok
};

struct Platform {
  void* context;
  // Opens the 640x480 16-colour display.
  GraphicsResult (*enter_graphics_mode)(void* context);
  // Waits for one key and returns its code without echo: an extended key is 0
  // followed by a second code; KEY_BREAK when the program must end at once;
  // KEY_FILE_CHANGED, between keys, when the definition file has changed.
  int (*read_key)(void* context);
  // Shows a text in the window's title (may be null).
  void (*set_title)(void* context, const char* title);
  // Called after every complete redraw of the raster (may be null).
  void (*after_redraw)(void* context);
};
