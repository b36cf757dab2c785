// The key codes the window hands on and the key loop and line editor read:
// the codes 0 to 255 of the keys, an extended key as 0 and a second code, and
// the codes of events that are not keys.
#pragma once

// Codes read_key may return besides the key codes 0 to 255.
constexpr int KEY_BREAK = -1;         // Ctrl-C or the window's close button: end at once
constexpr int KEY_FILE_CHANGED = -2;  // the definition file changed: redraw, the View as it is
constexpr int KEY_MOUSE = -3;         // a mouse event: the platform's read_mouse gives it
// What poll_key returns when no code is waiting.
constexpr int KEY_NONE = -4;
constexpr int KEY_RESIZE = -5;  // the picture is to have another size: the platform's read_size gives it
// The key codes of the control keys that have their own key.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;
