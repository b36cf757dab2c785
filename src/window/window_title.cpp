#include "window/window_title.h"

#include <clocale>
#include <cstring>

#include "window/present.h"

namespace {

// SDL gives an X window's WM_NAME the UTF-8 type, which older tools and
// window managers do not read; WM_NAME is stored again as STRING, or as
// COMPOUND_TEXT when the title holds characters beyond Latin-1, while
// _NET_WM_NAME keeps the UTF-8 title. Needs a UTF-8 character type.
void store_plain_window_name(const char* title) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  char* list[] = {const_cast<char*>(title)};
  XTextProperty name;
  if (XmbTextListToTextProperty(info.info.x11.display, list, 1, XStdICCTextStyle, &name) < Success) return;
  XSetWMName(info.info.x11.display, info.info.x11.window, &name);
  XFree(name.value);
#else
  (void)title;
#endif
}

}  // namespace

void show_title_text(const char* text) {
  if (std::strncmp(sdl.title, text, TITLE_SIZE) == 0) return;
  std::strncpy(sdl.title, text, TITLE_SIZE - 1);
  sdl.title[TITLE_SIZE - 1] = '\0';
  // Xlib writes the UTF-8 title (_NET_WM_NAME) only when the character type
  // of the C library's locale is UTF-8; the program otherwise keeps the C locale.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  char kept[64] = "C";
  if (previous != nullptr && std::strlen(previous) < sizeof kept) std::strcpy(kept, previous);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  SDL_SetWindowTitle(sdl.window, sdl.title);
  store_plain_window_name(sdl.title);
  std::setlocale(LC_CTYPE, kept);
}

void show_read_out() {
  sdl.read_out_stale = false;
  if (sdl.read_out == nullptr || !sdl.picture_drawn) return;
  char text[TITLE_SIZE];
  sdl.read_out(sdl.pointer_on_picture, sdl.pointer_x, sdl.pointer_y, text, sizeof text);
  show_title_text(text);
}

void track_pointer(int window_x, int window_y) {
  const PicturePixel pixel = pixel_at(window_x, window_y);
  sdl.pointer_on_picture = pixel.on_picture;
  sdl.pointer_x = pixel.column;
  sdl.pointer_y = pixel.row;
  sdl.read_out_stale = true;
}
