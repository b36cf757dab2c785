/*
 * Checks that control bytes come out in visible caret notation, from the function returning a
 * string and the one filling a caller's buffer alike.
 */
#include "console/shown_text.h"

#include <gtest/gtest.h>

#include <string>

// The character after the caret is the byte with bit 0x40 flipped: 0x1b gives '[' and 0x7f gives
// '?'.
TEST(shown_text, control_characters_in_caret_notation) {
  const struct Row {
    std::string text, shown;
  } rows[] = {
      {"plain.ini", "plain.ini"},
      {"--bogus\x1b[2J", "--bogus^[[2J"},
      {std::string("a\0b", 3), "a^@b"},
      {"line\nfeed\ttab\r", "line^Jfeed^Itab^M"},
      {"\x7f\x1f", "^?^_"},
      {"\u2212\u221e caf\xc3\xa9", "\u2212\u221e caf\xc3\xa9"},  // UTF-8 passes whole
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    EXPECT_EQ(shown_text(row.text), row.shown);
    char out[64];
    write_shown_text(row.text, out, sizeof out);
    EXPECT_EQ(std::string(out), row.shown);
  }
}

TEST(shown_text, a_fixed_buffer_is_cut_at_a_whole_character) {
  char out[6];
  // Both carets would need 7 bytes with the terminator, so the second pair is dropped whole.
  write_shown_text("ab\x1b\x1b", out, sizeof out);
  EXPECT_STREQ(out, "ab^[");
  write_shown_text("abcdefgh", out, sizeof out);
  EXPECT_STREQ(out, "abcde");
  char untouched = 'z';
  // With size 0 not even a terminator is written.
  write_shown_text("a", &untouched, 0);
  EXPECT_EQ(untouched, 'z');
}
