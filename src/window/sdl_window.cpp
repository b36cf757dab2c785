#include "window/sdl_window.h"

#include <SDL.h>
// Xlib names its connection record Display, as the raster's record is named:
// inside this file Xlib's is called XDisplay.
#define Display XDisplay
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Display
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/display.h"
#include "base/key_table.h"
#include "base/palette.h"
#include "base/utf8.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/shown_text.h"
#include "files/change_watch.h"
#include "interaction/title.h"
#include "window/window_icon.h"

namespace {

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

SdlWindow sdl;

// The VGA palette in SDL's form.
void load_vga_palette(SDL_Palette* palette) {
  SDL_Color colours[PALETTE_SIZE];
  for (int i = 0; i < PALETTE_SIZE; ++i)
    colours[i] = {VGA_PALETTE_RGB[i].red, VGA_PALETTE_RGB[i].green, VGA_PALETTE_RGB[i].blue, 255};
  SDL_SetPaletteColors(palette, colours, 0, PALETTE_SIZE);
}

// ---- Presenting ----------------------------------------------------------

Placement place_picture(int width, int height) {
  const int scale = sdl.follows_size ? 1 : std::max(1, std::min(width / display.width, height / display.height));
  return {(width - display.width * scale) / 2, (height - display.height * scale) / 2, scale};
}

// The raster's pixels seen as an 8-bit surface, made again when the raster
// has been given another size; null when it cannot be made.
SDL_Surface* raster_surface() {
  const SDL_Surface* shown = sdl.raster.get();
  if (shown != nullptr && shown->pixels == display.pixels.data() && shown->w == display.width &&
      shown->h == display.height)
    return sdl.raster.get();
  sdl.converted.reset();
  sdl.raster.reset(SDL_CreateRGBSurfaceWithFormatFrom(display.pixels.data(), display.width, display.height, 8,
                                                      display.width, SDL_PIXELFORMAT_INDEX8));
  if (sdl.raster != nullptr) load_vga_palette(sdl.raster->format->palette);
  return sdl.raster.get();
}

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
  const int x = at.x + box.left * at.scale, y = at.y + box.top * at.scale;
  const int width = (box.right - box.left + 1) * at.scale, height = (box.bottom - box.top + 1) * at.scale;
  const SDL_Rect sides[] = {{x, y, width, at.scale},
                            {x, y + height - at.scale, width, at.scale},
                            {x, y, at.scale, height},
                            {x + width - at.scale, y, at.scale, height}};
  SDL_FillRects(target, sides, 4, colour);
}

// Puts the raster on the screen, enlarged nearest-neighbour and centred, the
// rest of the window black.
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

// ---- The title -----------------------------------------------------------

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

// The view's read-out, with the coordinates under the pointer when it is over
// the picture; none before the first redraw, while the dialogue sets the View.
void show_read_out() {
  sdl.read_out_stale = false;
  if (sdl.read_out == nullptr || !sdl.picture_drawn) return;
  char text[TITLE_SIZE];
  sdl.read_out(sdl.pointer_on_picture, sdl.pointer_x, sdl.pointer_y, text, sizeof text);
  show_title_text(text);
}

// The raster pixel at window coordinates, through the picture's placement.
struct PicturePixel {
  bool on_picture;
  int column, row;  // 0 when not on the picture
};

// Mouse events come in the window's own units, which a display that scales
// makes fewer than its device pixels.
PicturePixel pixel_at(int window_x, int window_y) {
  int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
  SDL_GetWindowSize(sdl.window, &width, &height);
  SDL_GetWindowSizeInPixels(sdl.window, &pixel_width, &pixel_height);
  if (width > 0 && height > 0 && pixel_width > 0 && pixel_height > 0) {
    window_x = static_cast<int>(static_cast<long long>(window_x) * pixel_width / width);
    window_y = static_cast<int>(static_cast<long long>(window_y) * pixel_height / height);
  } else {
    pixel_width = width;
    pixel_height = height;
  }
  const Placement at = place_picture(pixel_width, pixel_height);
  const int dx = window_x - at.x, dy = window_y - at.y;
  const bool on_picture = dx >= 0 && dy >= 0 && dx < display.width * at.scale && dy < display.height * at.scale;
  return {on_picture, on_picture ? dx / at.scale : 0, on_picture ? dy / at.scale : 0};
}

// Follows the pointer from window coordinates to the raster pixel under it.
void track_pointer(int window_x, int window_y) {
  const PicturePixel pixel = pixel_at(window_x, window_y);
  sdl.pointer_on_picture = pixel.on_picture;
  sdl.pointer_x = pixel.column;
  sdl.pointer_y = pixel.row;
  sdl.read_out_stale = true;
}

// ---- Key codes -----------------------------------------------------------

void push_code(int code) {
  if (code == KEY_BREAK) sdl.break_requested = true;
  if (sdl.queue_size == KEY_QUEUE_SIZE) return;
  sdl.queue[(sdl.queue_head + sdl.queue_size) % KEY_QUEUE_SIZE] = code;
  ++sdl.queue_size;
}

// The oldest code; for a KEY_MOUSE its event becomes the one read_mouse gives.
int pop_code() {
  const int code = sdl.queue[sdl.queue_head];
  sdl.queue_head = (sdl.queue_head + 1) % KEY_QUEUE_SIZE;
  --sdl.queue_size;
  if (code == KEY_MOUSE && sdl.mice_size > 0) {
    sdl.mouse_read = sdl.mice[sdl.mice_head];
    sdl.mice_head = (sdl.mice_head + 1) % KEY_QUEUE_SIZE;
    --sdl.mice_size;
  }
  return code;
}

// A mouse event for the key loop, with its code KEY_MOUSE; dropped whole
// when the queue is full.
void push_mouse(MouseAction action, MouseButton button, int window_x, int window_y, double notches) {
  if (sdl.queue_size == KEY_QUEUE_SIZE) return;
  const PicturePixel pixel = pixel_at(window_x, window_y);
  sdl.mice[(sdl.mice_head + sdl.mice_size) % KEY_QUEUE_SIZE] = {action,       button,    pixel.on_picture,
                                                                pixel.column, pixel.row, notches};
  ++sdl.mice_size;
  push_code(KEY_MOUSE);
}

// The window's size in device pixels, as a size a picture may have: a
// window smaller or larger than those shows a part of the picture, or the
// picture centred on black.
PictureSize drawable_size() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
  return {std::clamp(width, MIN_WIDTH, MAX_WIDTH), std::clamp(height, MIN_HEIGHT, MAX_HEIGHT)};
}

// Once the picture is up and follows the window, a window of another size
// than the raster's asks for a KEY_RESIZE; read_size then gives the size
// the window has when the key loop comes to it.
void push_resize_when_due() {
  if (!sdl.follows_size || !sdl.picture_drawn || sdl.window == nullptr) return;
  const PictureSize size = drawable_size();
  if (size.width != display.width || size.height != display.height) push_code(KEY_RESIZE);
}

void push_extended(int second_code) {
  push_code(0);
  push_code(second_code);
}

// The window's keys that arrive as 0 and a second code.
struct ExtendedKeyName {
  SDL_Keycode key;
  SDL_Keycode keypad;  // the keypad key that acts the same with NumLock off
  ExtendedKey which;
};

constexpr ExtendedKeyName EXTENDED_KEYS[] = {
    {SDLK_UP, SDLK_KP_8, ExtendedKey::UP},
    {SDLK_DOWN, SDLK_KP_2, ExtendedKey::DOWN},
    {SDLK_LEFT, SDLK_KP_4, ExtendedKey::LEFT},
    {SDLK_RIGHT, SDLK_KP_6, ExtendedKey::RIGHT},
    {SDLK_HOME, SDLK_KP_7, ExtendedKey::HOME},
    {SDLK_END, SDLK_KP_1, ExtendedKey::END},
    {SDLK_PAGEUP, SDLK_KP_9, ExtendedKey::PAGE_UP},
    {SDLK_PAGEDOWN, SDLK_KP_3, ExtendedKey::PAGE_DOWN},
    {SDLK_INSERT, SDLK_KP_0, ExtendedKey::INSERT},
    {SDLK_DELETE, SDLK_KP_PERIOD, ExtendedKey::DELETE},
    {SDLK_F1, 0, ExtendedKey::F1},
    {SDLK_F2, 0, ExtendedKey::F2},
    {SDLK_F3, 0, ExtendedKey::F3},
    {SDLK_F4, 0, ExtendedKey::F4},
    {SDLK_F5, 0, ExtendedKey::F5},
    {SDLK_F6, 0, ExtendedKey::F6},
    {SDLK_F7, 0, ExtendedKey::F7},
    {SDLK_F8, 0, ExtendedKey::F8},
    {SDLK_F9, 0, ExtendedKey::F9},
    {SDLK_F10, 0, ExtendedKey::F10},
    {SDLK_F11, 0, ExtendedKey::F11},
    {SDLK_F12, 0, ExtendedKey::F12},
    {SDLK_TAB, 0, ExtendedKey::TAB},
};

bool is_letter(SDL_Keycode key) { return key >= SDLK_a && key <= SDLK_z; }

// The character a punctuation or digit key writes on a US keyboard, by its
// place; 0 for any other key.
char us_character(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return '-';
    case SDL_SCANCODE_EQUALS: return '=';
    case SDL_SCANCODE_LEFTBRACKET: return '[';
    case SDL_SCANCODE_RIGHTBRACKET: return ']';
    case SDL_SCANCODE_SEMICOLON: return ';';
    case SDL_SCANCODE_APOSTROPHE: return '\'';
    case SDL_SCANCODE_GRAVE: return '`';
    case SDL_SCANCODE_BACKSLASH: return '\\';
    case SDL_SCANCODE_COMMA: return ',';
    case SDL_SCANCODE_PERIOD: return '.';
    case SDL_SCANCODE_SLASH: return '/';
    default: break;
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  return 0;
}

// The second code of Alt with a typing key: a letter by the user's layout,
// the other keys by their place; 0 when Alt gives that key no code.
int alt_code(const SDL_Keysym& keysym) {
  if (is_letter(keysym.sym)) return alt_second_code(static_cast<char>(keysym.sym));
  const char character = us_character(keysym.scancode);
  return character != 0 ? alt_second_code(character) : 0;
}

// The second code of an extended key, or 0 when the key is not one. Keypad
// keys count only with NumLock off and no Shift; otherwise they type digits.
int extended_code(const SDL_Keysym& keysym, bool shift, bool ctrl, bool alt) {
  const bool keypad_moves = (keysym.mod & KMOD_NUM) == 0 && !shift;
  for (const ExtendedKeyName& entry : EXTENDED_KEYS) {
    const bool on_keypad = keypad_moves && entry.keypad != 0 && keysym.sym == entry.keypad;
    if (keysym.sym == entry.key || on_keypad) return extended_second_code(entry.which, shift, ctrl, alt);
  }
  return 0;
}

// The codes of a key press that SDL gives no text for (or whose text must not
// count): control keys, extended keys, Alt with a typing key, Ctrl with a
// letter, the break keys.
void take_key_down(const SDL_Keysym& keysym) {
  sdl.drop_next_text = false;
  const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  // AltGr types characters; only a plain Alt makes Alt codes.
  const bool alt = (keysym.mod & KMOD_ALT) != 0 && (keysym.mod & KMOD_MODE) == 0;
  const SDL_Keycode key = keysym.sym;
  if (ctrl && (key == SDLK_c || key == SDLK_PAUSE || keysym.scancode == SDL_SCANCODE_PAUSE)) {
    push_code(KEY_BREAK);
  } else if (key == SDLK_ESCAPE) {
    push_code(KEY_ESC);
  } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    push_code(KEY_ENTER);
  } else if (key == SDLK_BACKSPACE) {
    push_code(KEY_BACKSPACE);
  } else if (key == SDLK_TAB && !shift && !ctrl && !alt) {
    push_code(KEY_TAB);
  } else if (const int second = alt ? alt_code(keysym) : 0; second != 0) {
    push_extended(second);  // its text event must not also count as a key
    sdl.drop_next_text = true;
  } else if (ctrl && is_letter(key)) {
    push_code(static_cast<int>(key - SDLK_a) + 1);  // Ctrl-A is 1, Ctrl-Z is 26
  } else if (const int second = extended_code(keysym, shift, ctrl, alt); second != 0) {
    push_extended(second);
  }
}

// Typed characters in the user's layout: each code point that fits a key code
// becomes one code.
void take_text(const char* text) {
  if (sdl.drop_next_text) {
    sdl.drop_next_text = false;
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (int i = 0; bytes[i] != 0;) {
    int length = 1;
    // Beyond Latin-1, or not a character: no key code.
    const unsigned code = decode_utf8(bytes + i, length);
    if (code >= 32 && code != 127 && code < 256) push_code(static_cast<int>(code));
    i += length;
  }
}

// The Linefeed key ends a line as Enter does. SDL knows no such key and sends
// no event for it, so it is taken from the X server's own key press.
void take_system_event(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return;
  XEvent event = message.msg.x11.event;
  if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Linefeed) push_code(KEY_ENTER);
#else
  (void)message;
#endif
}

void take_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED: sdl.frame_stale = true; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      sdl.frame_stale = true;
      push_resize_when_due();
      break;
    case SDL_WINDOWEVENT_LEAVE:
      sdl.pointer_on_picture = false;
      sdl.read_out_stale = true;
      break;
    default: break;
  }
}

// ---- The mouse -------------------------------------------------------------

// The mouse acts on the picture only once there is one: during the start-up
// questions its events go nowhere.
bool mouse_counts() { return sdl.picture_drawn; }

MouseButton button_of(Uint8 button) {
  if (button == SDL_BUTTON_LEFT) return MouseButton::LEFT;
  if (button == SDL_BUTTON_RIGHT) return MouseButton::RIGHT;
  return MouseButton::NONE;
}

void take_button(const SDL_MouseButtonEvent& event, MouseAction action) {
  const MouseButton button = button_of(event.button);
  if (!mouse_counts() || button == MouseButton::NONE) return;
  push_mouse(action, button, event.x, event.y, 0);
}

// Every move updates the title's read-out; only a move with a button held
// can change the picture.
void take_motion(const SDL_MouseMotionEvent& event) {
  track_pointer(event.x, event.y);
  if (!mouse_counts() || (event.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) == 0) return;
  push_mouse(MouseAction::MOVE, MouseButton::NONE, event.x, event.y, 0);
}

// The wheel's turn in notches away from the user, fractions included (a
// touchpad's), at the pointer's position when the wheel turned.
void take_wheel(const SDL_MouseWheelEvent& event) {
  if (!mouse_counts()) return;
  const double sign = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
  push_mouse(MouseAction::WHEEL, MouseButton::NONE, event.mouseX, event.mouseY, sign * event.preciseY);
}

// Turns one event into the key codes it stands for (often none).
void take_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: take_key_down(event.key.keysym); break;
    case SDL_TEXTINPUT: take_text(event.text.text); break;
    case SDL_QUIT: push_code(KEY_BREAK); break;
    case SDL_WINDOWEVENT: take_window_event(event.window); break;
    case SDL_SYSWMEVENT: take_system_event(*event.syswm.msg); break;
    case SDL_MOUSEMOTION: take_motion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN: take_button(event.button, MouseAction::PRESS); break;
    case SDL_MOUSEBUTTONUP: take_button(event.button, MouseAction::RELEASE); break;
    case SDL_MOUSEWHEEL: take_wheel(event.wheel); break;
    default: break;
  }
}

// ---- Waiting ---------------------------------------------------------------

// Takes one event SDL holds; false when it holds none. One at a time, so
// that the codes of one event always find room in an empty queue.
bool take_pending_event() {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) return false;
  take_event(event);
  return true;
}

// The longest one sleep lasts when the display gives no descriptor to wait
// on: SDL's own wait, then a look at the other descriptors, in turn.
constexpr int SLEEP_SLICE_MS = 50;

// Where the waiting descriptors lie among those polled.
struct WaitingSet {
  pollfd fds[2 + MAX_CHANGE_DESCRIPTORS];
  int count;
  int changes_first, changes_count;  // the change watch's
  int extra;                         // extra_fd's place, -1 when not polled
};

WaitingSet waiting_set(int extra_fd) {
  WaitingSet set{};
  if (sdl.x_display != nullptr) set.fds[set.count++] = {ConnectionNumber(sdl.x_display), POLLIN, 0};
  set.changes_first = set.count;
  set.changes_count = sdl.changes != nullptr ? change_descriptors(*sdl.changes, set.fds + set.count) : 0;
  set.count += set.changes_count;
  set.extra = extra_fd >= 0 ? set.count : -1;
  if (extra_fd >= 0) set.fds[set.count++] = {extra_fd, POLLIN, 0};
  return set;
}

// Sleeps until the window, a followed file (through the program's change
// watch) or (when extra_fd is not -1) another descriptor has something; true
// when extra_fd is readable. A change seen is noted in file_changed: changes
// of several files that arrive together make one redraw. On X11 one poll()
// waits on the connection and the rest together: events Xlib already holds
// would not wake it, so the caller has taken them all, and the requests
// written so far are flushed first. On another video driver SDL's own wait
// serves, for the whole wait when nothing else is waited on, else in slices.
bool wait_for_input(int extra_fd) {
  if (sdl.x_display != nullptr) {
    XFlush(sdl.x_display);
    if (XEventsQueued(sdl.x_display, QueuedAlready) > 0) return false;
  }
  WaitingSet set = waiting_set(extra_fd);
  int timeout = sdl.changes != nullptr ? change_wait_timeout(*sdl.changes) : -1;
  if (sdl.x_display == nullptr) {
    if (set.count == 0 && timeout < 0) {
      if (SDL_WaitEvent(nullptr) == 0) sdl.break_requested = true;
      return false;
    }
    SDL_WaitEventTimeout(nullptr, timeout < 0 || timeout > SLEEP_SLICE_MS ? SLEEP_SLICE_MS : timeout);
    timeout = 0;
  }
  if (poll(set.fds, static_cast<nfds_t>(set.count), timeout) < 0) return false;
  if (sdl.changes != nullptr && take_changes(*sdl.changes, set.fds + set.changes_first, set.changes_count))
    sdl.file_changed = true;
  return set.extra >= 0 && (set.fds[set.extra].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Blocks for one key code. Only when no event is pending are the title and
// the raster put on the screen, so a burst of keys or pointer moves is not
// held up by showing each; a change of the definition file counts once all
// keys are read.
int read_key(void*) {
  for (;;) {
    if (sdl.break_requested) return KEY_BREAK;
    if (sdl.queue_size > 0) return pop_code();
    if (take_pending_event()) continue;
    if (sdl.file_changed) {
      sdl.file_changed = false;
      return KEY_FILE_CHANGED;
    }
    if (sdl.read_out_stale) show_read_out();
    if (sdl.frame_stale) {
      present_frame();  // it may read events meanwhile: look again before sleeping
      continue;
    }
    wait_for_input(-1);
  }
}

// The next code without waiting: KEY_NONE when no event is pending. The
// frame is not presented meanwhile; the wait of the next read_key does it.
int poll_key(void*) {
  for (;;) {
    if (sdl.break_requested) return KEY_BREAK;
    if (sdl.queue_size > 0) return pop_code();
    if (!take_pending_event()) return KEY_NONE;
  }
}

// Shows what the console has drawn since the last frame before the wait
// sleeps; the events handled meanwhile are looked at again first. False when
// the frame was already up to date.
bool present_if_stale() {
  if (!sdl.frame_stale) return false;
  present_frame();
  return true;
}

// The console's input while the start-up questions wait with the answers on
// standard input: it is read once it has something, and meanwhile the
// window's events are handled, so the break keys end the program at once and
// other keys wait for the key loop. After a break the input ends, for this
// read and every later one.
long read_answers(void*, char* into, size_t room) {
  sdl.frame_stale = true;  // the console has written since it last asked
  for (;;) {
    if (take_pending_event()) continue;
    if (sdl.break_requested) return 0;
    if (present_if_stale()) continue;
    if (wait_for_input(STDIN_FILENO)) return read(STDIN_FILENO, into, room);
  }
}

// Gives the window's key codes to the line editor, oldest first, until one
// finishes a line; the codes after it stay for the key loop. True when a
// line was finished.
bool edit_queued_codes() {
  while (sdl.queue_size > 0) {
    const bool finished = line_editor_take_key(pop_code());
    sdl.frame_stale = true;
    if (finished) return true;
  }
  return false;
}

// The console's input while the questions are asked in the window: the lines
// typed in the window and, when standard input is a terminal, the lines typed
// there, each handed over once finished, in the order finished. A terminal
// in its usual line mode hands over only whole lines, which it has echoed
// itself. After a break the input ends, for this read and every later one.
long read_window_answers(void*, char* into, size_t room) {
  const int terminal = sdl.answers == AnswerSource::WINDOW_AND_TERMINAL ? STDIN_FILENO : -1;
  sdl.frame_stale = true;  // the console has written since it last asked
  for (;;) {
    if (sdl.break_requested) return 0;
    if (line_editor_has_line()) return static_cast<long>(line_editor_hand_over(into, room));
    if (edit_queued_codes()) continue;
    if (take_pending_event()) continue;
    if (present_if_stale()) continue;
    if (wait_for_input(terminal)) return read(terminal, into, room);
  }
}

// The X connection behind the window, or null when SDL uses another driver.
XDisplay* x_display_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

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
