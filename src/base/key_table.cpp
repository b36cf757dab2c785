/*
 * Finds second codes in constant tables: the key picks an extended key's row and the modifiers its
 * column, while a typing key's code is counted from its place among the letters or digits, or
 * searched for in a short list.
 */
#include "base/key_table.h"

#include <cstring>

namespace {

// A 0 marks a combination without a code, as for Tab alone.
struct ExtendedKeyCodes {
  int plain, shifted, ctrl, alt;
};

// In the order of ExtendedKey.
constexpr ExtendedKeyCodes EXTENDED_KEY_CODES[] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {75, 75, 115, 155}, {77, 77, 116, 157}, {71, 71, 119, 151},
    {79, 79, 117, 159},   {73, 73, 132, 153},   {81, 81, 118, 161}, {82, 82, 146, 162}, {83, 83, 147, 163},
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},  {63, 88, 98, 108},
    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {0, 15, 148, 165},
};
// Counts rows only, so swapped rows still compile; TAB must stay the last enumerator.
static_assert(sizeof EXTENDED_KEY_CODES / sizeof EXTENDED_KEY_CODES[0] == static_cast<int>(ExtendedKey::TAB) + 1);

struct AltPunctuation {
  char character;
  int code;
};

// '0' is listed because its code follows that of '9', 128.
constexpr AltPunctuation ALT_PUNCTUATION[] = {
    {'0', 129}, {'-', 130}, {'=', 131}, {'[', 26}, {']', 27}, {';', 39},
    {'\'', 40}, {'`', 41},  {'\\', 43}, {',', 51}, {'.', 52}, {'/', 53},
};

}  // namespace

int extended_second_code(ExtendedKey key, bool shift, bool ctrl, bool alt) {
  const ExtendedKeyCodes& codes = EXTENDED_KEY_CODES[static_cast<int>(key)];
  // One modifier decides alone: F1 with Ctrl and Shift gives 94, not 84.
  if (alt) return codes.alt;
  if (ctrl) return codes.ctrl;
  return shift ? codes.shifted : codes.plain;
}

int alt_second_code(char character) {
  static constexpr const char* LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int ROW_START[] = {16, 30, 44};
  // Keeps out '\0', whose terminator strchr would find, giving 16 + 10 = 26.
  if (character >= 'a' && character <= 'z') {
    for (int row = 0; row < 3; ++row) {
      const char* at = std::strchr(LETTER_ROWS[row], character);
      // For 's', one place into the second row, 30 + 1 = 31.
      if (at != nullptr) return ROW_START[row] + static_cast<int>(at - LETTER_ROWS[row]);
    }
  }
  if (character >= '1' && character <= '9') return 120 + (character - '1');
  for (const AltPunctuation& entry : ALT_PUNCTUATION)
    if (entry.character == character) return entry.code;
  // Capitals end here too.
  return 0;
}
