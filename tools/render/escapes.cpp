/*
 * Decodes backslash escapes in one left-to-right pass: the loop copies plain characters itself and
 * hands the letter after each backslash to a helper, which appends one byte and leaves the shared
 * index on the last character it used, so that the loop's increment reaches the next unread one.
 */
#include "render/escapes.h"

namespace {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the escape whose letter is at text[at]; at moves to the escape's
// last character.
EscapeResult decode_one_escape(std::string_view text, size_t& at, std::string& bytes) {
  switch (text[at]) {
    case '\\': bytes += '\\'; return {true, nullptr};
    case 'e': bytes += '\x1b'; return {true, nullptr};
    case 'n': bytes += '\n'; return {true, nullptr};
    case 'x': {
      // Each bound is tested before its read, so a text ending in \x or \x4 yields -1 and the
      // error below.
      const int high = at + 1 < text.size() ? hex_digit_value(text[at + 1]) : -1;
      const int low = at + 2 < text.size() ? hex_digit_value(text[at + 2]) : -1;
      if (high < 0 || low < 0) return {false, "\\x must be followed by two hexadecimal digits"};
      // For \x1b this is 1 * 16 + 11 = 27.
      bytes += static_cast<char>(high * 16 + low);
      at += 2;
      return {true, nullptr};
    }
    default: return {false, "unknown escape (the escapes are \\\\, \\e, \\n and \\xHH)"};
  }
}

}  // namespace

EscapeResult decode_escapes(std::string_view text, std::string& bytes) {
  bytes.clear();
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      bytes += text[at];
      continue;
    }
    if (++at == text.size()) return {false, "a backslash ends the text (write \\\\ for a backslash)"};
    const EscapeResult escape = decode_one_escape(text, at, bytes);
    // On failure, bytes keeps what was decoded before the bad escape.
    if (!escape.ok) return escape;
  }
  return {true, nullptr};
}
