/*
 * Checks two lookups of second key codes against fixed tables: extended keys under growing sets of
 * held modifiers, and typed characters combined with Alt.
 */
#include "base/key_table.h"

#include <gtest/gtest.h>

// The PC BIOS's second codes, as the keyboard's documentation lists them.
TEST(key_table, extended_keys_alone_and_with_each_modifier) {
  struct Case {
    ExtendedKey key;
    int plain, shifted, ctrl, alt;
  };
  const Case cases[] = {
      {ExtendedKey::UP, 72, 72, 141, 152},      {ExtendedKey::LEFT, 75, 75, 115, 155},
      {ExtendedKey::PAGE_UP, 73, 73, 132, 153}, {ExtendedKey::DELETE, 83, 83, 147, 163},
      {ExtendedKey::F1, 59, 84, 94, 104},       {ExtendedKey::F10, 68, 93, 103, 113},
      {ExtendedKey::F12, 134, 136, 138, 140},   {ExtendedKey::TAB, 0, 15, 148, 165},
  };
  for (const Case& c : cases) {
    const int key = static_cast<int>(c.key);
    EXPECT_EQ(extended_second_code(c.key, false, false, false), c.plain) << key;
    EXPECT_EQ(extended_second_code(c.key, true, false, false), c.shifted) << key;
    // Shift stays held here and in the Alt case, which fixes the precedence: Ctrl wins over Shift,
    // and Alt over both. F1 thus gives 59, 84, 94 and 104 in turn.
    EXPECT_EQ(extended_second_code(c.key, true, true, false), c.ctrl) << key;
    EXPECT_EQ(extended_second_code(c.key, true, true, true), c.alt) << key;
  }
}

TEST(key_table, alt_with_typing_keys) {
  // Code 0 means the character has no Alt code: 'a' gives 30 but 'A' gives 0, so letters match in
  // lower case only.
  const std::pair<char, int> cases[] = {
      {'q', 16},  {'p', 25},  {'a', 30},  {'l', 38}, {'z', 44}, {'m', 50}, {'1', 120}, {'9', 128},
      {'0', 129}, {'-', 130}, {'=', 131}, {'[', 26}, {']', 27}, {';', 39}, {'\'', 40}, {'`', 41},
      {'\\', 43}, {',', 51},  {'.', 52},  {'/', 53}, {'A', 0},  {'!', 0},  {' ', 0},   {'\0', 0},
  };
  for (const auto& [character, code] : cases) EXPECT_EQ(alt_second_code(character), code) << character;
}
