// The keys that arrive as 0 and a second code, and the second code of Alt
// with a typing key: one table for every platform that reads a keyboard
// (the window and the page), each mapping its own key names onto it.
#pragma once

enum class ExtendedKey {
  UP,
  DOWN,
  LEFT,
  RIGHT,
  HOME,
  END,
  PAGE_UP,
  PAGE_DOWN,
  INSERT,
  DELETE,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  TAB,
};

// The second code of an extended key alone, with Shift, with Ctrl and with
// Alt (Alt before Ctrl before Shift); 0 when that combination gives no code.
int extended_second_code(ExtendedKey key, bool shift, bool ctrl, bool alt);

// The second code of Alt with the typing key that writes `character` on a
// US keyboard ('q', '1', '-', ...): a letter's PC scan code (q is 16, a is
// 30, z is 44), 120 to 131 for the digits, minus and equals, the key's scan
// code for the other punctuation keys; 0 when Alt gives that key no code.
int alt_second_code(char character);
