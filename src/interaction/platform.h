// What the key loop needs from the machine it runs on: a display to open,
// keys and mouse events to read, a title to show and a box to outline. The SDL window provides it for the
// plotter; tests and the render tool provide scripted ones.
#pragma once

#include <cstdint>

#include "base/key_codes.h"
#include "base/mouse_event.h"
#include "base/pixel_box.h"
#include "base/view.h"

// Exit status when no graphics display could be opened, or when the one
// opened is lost.
constexpr int NO_DISPLAY_STATUS = 1;

struct GraphicsResult {
  bool ok;
  const char* reason;  // why the display could not be opened, when not ok
};

struct Platform {
  void* context = nullptr;  // handed to each operation: the scripted platforms keep their script here
  // Opens the 16-colour display, of the View's picture size.
  GraphicsResult (*enter_graphics_mode)(void* context) = nullptr;
  // Waits for one key and returns its code without echo: an extended key is 0
  // followed by a second code; KEY_BREAK when the program must end at once;
  // KEY_FILE_CHANGED, between keys, when the definition file has changed;
  // KEY_MOUSE for a mouse event, which read_mouse then gives; KEY_RESIZE when
  // the picture is to have another size, which read_size then gives.
  int (*read_key)(void* context) = nullptr;
  // Shows a text in the window's title (may be null).
  void (*set_title)(void* context, const char* title) = nullptr;
  // Called after every complete redraw of the raster (may be null).
  void (*after_redraw)(void* context) = nullptr;
  // The mouse event of the KEY_MOUSE just read (may be null when read_key
  // never gives KEY_MOUSE).
  MouseEvent (*read_mouse)(void* context) = nullptr;
  // Outlines box over the picture as shown, leaving the raster alone; null
  // removes the outline (may be null: nothing is shown).
  void (*show_box)(void* context, const PixelBox* box) = nullptr;
  // The next code as read_key gives it when one is waiting, KEY_NONE at once
  // otherwise (may be null: the loop then redraws after every mouse event
  // that changes the View, gathering none).
  int (*poll_key)(void* context) = nullptr;
  // Nanoseconds of a clock that never goes back, by which a long redraw
  // times its looks at the input through poll_key (may be null: the
  // machine's steady clock). A scripted machine gives its own, so that what
  // its script does never depends on how fast the machine runs it.
  int64_t (*clock)(void* context) = nullptr;
  // The picture size of the KEY_RESIZE just read (may be null when read_key
  // never gives KEY_RESIZE).
  PictureSize (*read_size)(void* context) = nullptr;
  // Keeps the picture as shown in files (key s) and returns the title that
  // says what was written or why not (may be null: the key does nothing).
  const char* (*save_view)(void* context) = nullptr;
};
