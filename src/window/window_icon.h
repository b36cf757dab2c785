// The window's icon: the application icon's pixels, compiled into the plotter
// at build time (cmake/icons.cmake), so the window shows it without a file.
#pragma once

struct WindowIcon {
  int size;                  // width and height in pixels; 0 when the build made no icons
  const unsigned char* rgb;  // size x size pixels of 3 bytes (red, green, blue), rows top to bottom
};

extern const WindowIcon WINDOW_ICON;
