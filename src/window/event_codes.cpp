#include "window/event_codes.h"

#include <algorithm>

#include "base/display.h"
#include "base/key_table.h"
#include "base/utf8.h"
#include "window/present.h"
#include "window/window_title.h"

void push_code(int code) {
  if (code == KEY_BREAK) sdl.break_requested = true;
  if (sdl.queue_size == KEY_QUEUE_SIZE) return;
  sdl.queue[(sdl.queue_head + sdl.queue_size) % KEY_QUEUE_SIZE] = code;
  ++sdl.queue_size;
}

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

namespace {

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

}  // namespace

PictureSize drawable_size() {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
  return {std::clamp(width, MIN_WIDTH, MAX_WIDTH), std::clamp(height, MIN_HEIGHT, MAX_HEIGHT)};
}

void push_resize_when_due() {
  if (!sdl.follows_size || !sdl.picture_drawn || sdl.window == nullptr) return;
  const PictureSize size = drawable_size();
  if (size.width != display.width || size.height != display.height) push_code(KEY_RESIZE);
}

namespace {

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
void queue_key_press(const SDL_Keysym& keysym) {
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
void queue_typed_text(const char* text) {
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
void queue_linefeed_key(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return;
  XEvent event = message.msg.x11.event;
  if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Linefeed) push_code(KEY_ENTER);
#else
  (void)message;
#endif
}

void note_window_event(const SDL_WindowEvent& event) {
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

void queue_button(const SDL_MouseButtonEvent& event, MouseAction action) {
  const MouseButton button = button_of(event.button);
  if (!mouse_counts() || button == MouseButton::NONE) return;
  push_mouse(action, button, event.x, event.y, 0);
}

// Every move updates the title's read-out; only a move with a button held
// can change the picture.
void follow_pointer_motion(const SDL_MouseMotionEvent& event) {
  track_pointer(event.x, event.y);
  if (!mouse_counts() || (event.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) == 0) return;
  push_mouse(MouseAction::MOVE, MouseButton::NONE, event.x, event.y, 0);
}

// The wheel's turn in notches away from the user, fractions included (a
// touchpad's), at the pointer's position when the wheel turned.
void queue_wheel_turn(const SDL_MouseWheelEvent& event) {
  if (!mouse_counts()) return;
  const double sign = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
  push_mouse(MouseAction::WHEEL, MouseButton::NONE, event.mouseX, event.mouseY, sign * event.preciseY);
}

}  // namespace

void queue_codes_of(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: queue_key_press(event.key.keysym); break;
    case SDL_TEXTINPUT: queue_typed_text(event.text.text); break;
    case SDL_QUIT: push_code(KEY_BREAK); break;
    case SDL_WINDOWEVENT: note_window_event(event.window); break;
    case SDL_SYSWMEVENT: queue_linefeed_key(*event.syswm.msg); break;
    case SDL_MOUSEMOTION: follow_pointer_motion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN: queue_button(event.button, MouseAction::PRESS); break;
    case SDL_MOUSEBUTTONUP: queue_button(event.button, MouseAction::RELEASE); break;
    case SDL_MOUSEWHEEL: queue_wheel_turn(event.wheel); break;
    default: break;
  }
}
