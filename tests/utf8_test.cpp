#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row: the bytes, the code point they start with and its byte count,
// worked out from the UTF-8 encoding table.
TEST(utf8, decodes_each_form_and_refuses_what_is_not_a_character) {
  const struct Row {
    const char* bytes;
    unsigned code;
    int count;
  } rows[] = {
      {"A", 0x41, 1},
      {"", 0, 1},
      {"\xC2\x80", 0x80, 2},
      {"\xC3\xA9x", 0xE9, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xE2\x86\x92", 0x2192, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC0\x81", NOT_A_CHARACTER, 1},          // overlong
      {"\xC1\xBF", NOT_A_CHARACTER, 1},          // overlong
      {"\xE0\x80\xAF", NOT_A_CHARACTER, 1},      // overlong
      {"\xF0\x8F\xBF\xBF", NOT_A_CHARACTER, 1},  // overlong
      {"\xED\xA0\x80", NOT_A_CHARACTER, 1},      // a surrogate
      {"\xF4\x90\x80\x80", NOT_A_CHARACTER, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", NOT_A_CHARACTER, 1},
      {"\xE2\x86", NOT_A_CHARACTER, 1},  // cut short by the end
      {"\xE2\x41", NOT_A_CHARACTER, 1},  // cut short by a character
      {"\x80", NOT_A_CHARACTER, 1},      // a continuation alone
      {"\xFF", NOT_A_CHARACTER, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.bytes)));
    int count = 0;
    EXPECT_EQ(decode_utf8(reinterpret_cast<const unsigned char*>(row.bytes), count), row.code);
    EXPECT_EQ(count, row.count);
  }
}

}  // namespace
