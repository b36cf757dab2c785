/*
 * Both forms walk the text byte by byte through the same control test and caret letter, so they
 * differ only where the buffer cuts one short.
 */
#include "console/shown_text.h"

namespace {

// Taken unsigned, bytes from 0x80 up pass unchanged; as negative chars they would count as
// controls.
bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The letter after the caret: @ for NUL, A for 1 ... _ for 31, ? for Delete.
char caret_letter(unsigned char byte) { return byte == 0x7F ? '?' : static_cast<char>(byte + '@'); }

}  // namespace

std::string shown_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_control(byte)) {
      shown += c;
      continue;
    }
    shown += '^';
    shown += caret_letter(byte);
  }
  return shown;
}

void write_shown_text(std::string_view text, char* out, size_t size) {
  if (size == 0) return;
  size_t length = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const size_t needed = is_control(byte) ? 2 : 1;
    // Keeps one byte for the NUL and never splits a pair: with size 4, "ab\n" gives "ab", since 2
    // + 2 reaches 4.
    if (length + needed >= size) break;
    if (needed == 2) {
      out[length++] = '^';
      out[length++] = caret_letter(byte);
    } else {
      out[length++] = c;
    }
  }
  out[length] = '\0';
}
