/*
 * Decodes one character per call: the lead byte sets the length, each continuation byte adds six
 * bits, and the finished code is range-checked last.
 */
#include "base/utf8.h"

unsigned decode_utf8(const unsigned char* text, int& bytes) {
  static constexpr unsigned LOWEST[] = {0, 0, 0x80, 0x800, 0x10000};
  bytes = 1;
  const unsigned lead = text[0];
  if (lead < 0x80) return lead;
  int count = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    count = 2;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    count = 3;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    count = 4;
  } else {
    return NOT_A_CHARACTER;
  }
  // The mask keeps the lead's payload: for 0xC3 0xA9 it is 0x1F, leaving 3, and the loop makes
  // 0xE9.
  unsigned code = lead & (0x7Fu >> count);
  for (int k = 1; k < count; ++k) {
    if ((text[k] & 0xC0) != 0x80) return NOT_A_CHARACTER;
    code = code << 6 | (text[k] & 0x3Fu);
  }
  if (code < LOWEST[count] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return NOT_A_CHARACTER;
  bytes = count;
  return code;
}
