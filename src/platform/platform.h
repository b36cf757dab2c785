// What the key loop needs from the machine it runs on: a display to open,
// keys to read and a title to show. The SDL window provides it for the
// plotter; tests and the render tool provide scripted ones.
#pragma once

// Codes read_key may return besides the key codes 0 to 255.
constexpr int KEY_BREAK = -1;         // Ctrl-C or the window's close button: end at once
constexpr int KEY_FILE_CHANGED = -2;  // the definition file changed: redraw, the View as it is
// The key codes of the control keys that have their own key.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;

// Exit status when no graphics display could be opened, or when the one
// opened is lost.
constexpr int NO_DISPLAY_STATUS = 1;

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
