#include "window/sdl_window.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/display.h"
#include "console/console.h"
#include "console/shown_text.h"
#include "window/answers.h"
#include "window/event_codes.h"
#include "window/present.h"
#include "window/sdl_state.h"
#include "window/waiting.h"
#include "window/window_icon.h"
#include "window/window_title.h"

SdlWindow sdl;

namespace {

// On X11 the waits sleep on the connection beside the change watch and
// standard input; on any video driver the dialogue's reads listen to the
// window, and answers typed in the window are taken.
void start_waiting() {
  sdl.x_display = x_display_of(sdl.window);
  console_use_input(sdl.answers != AnswerSource::STANDARD_INPUT ? read_window_answers : read_answers, nullptr);
}

// ---- A lost X server ---------------------------------------------------------

// Xlib calls this when the connection to the X server breaks (the server
// ended or was killed), whatever the program was doing. Xlib's own handler
// calls exit(), and what runs at exit may wait on the dead connection for
// good: this one says which display was lost and ends the process at once,
// with the status of a display that cannot be opened.
int end_on_lost_x_server(XDisplay* connection) {
  // A job in the background whose terminal has tostop set would be stopped
  // by the message, and never end: SIGTTOU is held off, so it is written.
  sigset_t terminal_stop;
  sigemptyset(&terminal_stop);
  sigaddset(&terminal_stop, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &terminal_stop, nullptr);
  char message[320], shown[256];
  const char* name = connection != nullptr ? DisplayString(connection) : nullptr;
  write_shown_text(name != nullptr ? name : "", shown, sizeof shown);
  const int length =
      std::snprintf(message, sizeof message, "curvplot: lost the connection to the graphics display %s\n", shown);
  if (length > 0) {
    const ssize_t written =
        write(STDERR_FILENO, message, std::min<size_t>(static_cast<size_t>(length), sizeof message - 1));
    (void)written;  // nothing more can be done about a failed write of the last message
  }
  _exit(NO_DISPLAY_STATUS);
}

// ---- The Platform's operations -------------------------------------------

// The video drivers to try: X11, then Wayland unless it has nothing to connect
// to (without XDG_RUNTIME_DIR or WAYLAND_DISPLAY its library only complains on
// standard error).
const char* video_drivers() {
  const bool wayland_possible = std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
  return wayland_possible ? "x11,wayland" : "x11";
}

// Why the window could not be opened: SDL's reason and the display it was
// asked to use, so that the message says which display is missing.
GraphicsResult failure_naming_display(const char* reason) {
  static char text[512];
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const bool x_named = x_display != nullptr && x_display[0] != '\0';
  const bool wayland_named = wayland_display != nullptr && wayland_display[0] != '\0';
  if (x_named && wayland_named) {
    std::snprintf(text, sizeof text, "%s on display %s or Wayland display %s", reason, x_display, wayland_display);
  } else if (x_named) {
    std::snprintf(text, sizeof text, "%s on display %s", reason, x_display);
  } else if (wayland_named) {
    std::snprintf(text, sizeof text, "%s on Wayland display %s (DISPLAY is not set)", reason, wayland_display);
  } else {
    std::snprintf(text, sizeof text, "%s (DISPLAY is not set)", reason);
  }
  return {false, text};
}

// Gives the window the application icon, so that panels and task switchers
// show it; a build that made no icons leaves the window manager's default.
void show_window_icon() {
  if (WINDOW_ICON.size <= 0) return;
  const int size = WINDOW_ICON.size;
  std::unique_ptr<SDL_Surface, SurfaceFreer> icon(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<unsigned char*>(WINDOW_ICON.rgb), size, size, 24, size * 3, SDL_PIXELFORMAT_RGB24));
  if (icon != nullptr) SDL_SetWindowIcon(sdl.window, icon.get());
}

// On a display that scales, a window of W x H units has more device pixels:
// it is made as many units smaller as brings its device pixels to the raster's.
void fit_window_to_device_pixels() {
  int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
  SDL_GetWindowSize(sdl.window, &width, &height);
  SDL_GetWindowSizeInPixels(sdl.window, &pixel_width, &pixel_height);
  if (pixel_width <= 0 || pixel_height <= 0 || (pixel_width == width && pixel_height == height)) return;
  SDL_SetWindowSize(sdl.window, static_cast<int>(static_cast<long long>(display.width) * width / pixel_width),
                    static_cast<int>(static_cast<long long>(display.height) * height / pixel_height));
}

// Starts SDL's video on X11 or Wayland (never its invisible fallbacks) and
// opens the window, shown black until the first redraw. A lost X server
// ends the program from then on.
GraphicsResult open_window(void*) {
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, video_drivers());
  // Ctrl-C in the terminal must end the program at once, even in the dialogue.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface drawn in software: no OpenGL context and its threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return failure_naming_display(SDL_GetError());
  XSetIOErrorHandler(end_on_lost_x_server);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for the Linefeed key
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (sdl.follows_size ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
  sdl.window = SDL_CreateWindow("curvplot", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, display.width,
                                display.height, flags);
  if (sdl.window == nullptr || raster_surface() == nullptr) return failure_naming_display(SDL_GetError());
  if (sdl.follows_size) fit_window_to_device_pixels();
  show_window_icon();
  std::strcpy(sdl.title, "curvplot");
  present_frame();
  start_waiting();
  return {true, nullptr};
}

void set_title(void*, const char* title) {
  if (sdl.window != nullptr) show_title_text(title);
}

void after_redraw(void*) {
  sdl.frame_stale = true;
  sdl.picture_drawn = true;
  sdl.read_out_stale = true;
  push_resize_when_due();  // the window may have been resized during the questions
}

PictureSize read_size(void*) { return drawable_size(); }

MouseEvent read_mouse(void*) { return sdl.mouse_read; }

void show_box(void*, const PixelBox* box) {
  sdl.box_shown = box != nullptr;
  if (box != nullptr) sdl.box = *box;
  sdl.frame_stale = true;
}

}  // namespace

Platform sdl_window_platform(ReadOut read_out, ChangeWatch* changes, AnswerSource answers, bool follows_size) {
  sdl.read_out = read_out;
  sdl.changes = changes;
  sdl.answers = answers;
  sdl.follows_size = follows_size;
  return {.enter_graphics_mode = open_window,
          .read_key = read_key,
          .set_title = set_title,
          .after_redraw = after_redraw,
          .read_mouse = read_mouse,
          .show_box = show_box,
          .poll_key = poll_key,
          .read_size = read_size};
}
