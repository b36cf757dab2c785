// The window adapter's state: one record, shared by its parts (presenting,
// the title, the key codes, waiting, the questions' input) and owned by
// sdl_window.cpp. Includes SDL and Xlib for them, Xlib's Display named
// XDisplay beside the raster's Display.
#pragma once

#include <SDL.h>
// Xlib names its connection record Display, as the raster's record is named:
// in the window's files Xlib's is called XDisplay.
#define Display XDisplay
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Display

#include <memory>

#include "base/mouse_event.h"
#include "base/pixel_box.h"
#include "files/change_watch.h"
#include "interaction/title.h"
#include "window/sdl_window.h"

struct SurfaceFreer {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Room for the codes of one event: a text event holds at most 31 characters.
constexpr int KEY_QUEUE_SIZE = 32;

// Where the raster lands in the window: the largest whole-number enlargement
// that fits (at least 1), centred.
struct Placement {
  int x, y;   // window position of raster pixel (0, 0)
  int scale;  // window pixels per raster pixel, each way
};

// The window and what the key read keeps between calls. The window is never
// destroyed: it lives until the process ends, so no destructor at exit talks
// to an X server that may be gone.
struct SdlWindow {
  SDL_Window* window;
  std::unique_ptr<SDL_Surface, SurfaceFreer> raster;     // the raster's pixels seen as an 8-bit surface
  std::unique_ptr<SDL_Surface, SurfaceFreer> converted;  // the raster in the window's pixel format, for scaling
  bool frame_stale;                                      // the window does not show the current raster
  bool read_out_stale;                                   // the title does not read out the View and pointer as they are
  bool drop_next_text;                                   // the text event of an Alt key is still to come
  bool pointer_on_picture;                               // the pointer is over the raster
  int pointer_x, pointer_y;                              // raster pixel under the pointer, when on the picture
  int queue[KEY_QUEUE_SIZE];                             // codes translated and not yet read
  int queue_head, queue_size;
  MouseEvent mice[KEY_QUEUE_SIZE];  // the events of the codes KEY_MOUSE in the queue, oldest first
  int mice_head, mice_size;
  MouseEvent mouse_read;   // the event of the KEY_MOUSE last read
  bool box_shown;          // a box is outlined over the picture
  PixelBox box;            // the box outlined, in raster pixels
  char title[TITLE_SIZE];  // the title last shown
  ReadOut read_out;        // formats the title from the view and the pointer
  bool picture_drawn;      // a redraw has happened: the title may read out the view
  bool break_requested;    // Ctrl-C or the close button came: every wait ends
  XDisplay* x_display;     // the X connection, null on another video driver
  ChangeWatch* changes;    // the program's watch of its files, null: none
  bool file_changed;       // the watch saw a change not yet redrawn
  AnswerSource answers;    // where the start-up questions take their answers from
  bool follows_size;       // the picture takes the window's size in device pixels
};

extern SdlWindow sdl;
