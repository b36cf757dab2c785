// What each byte is to the expression language, in one table that every
// scanner of expression text consults (numbers, names, operators, blanks), so
// that none of them depends on the process locale.
#pragma once

#include <cstdint>

// The classes of a byte, as bits: a byte may be in several.
enum CharacterClass : uint8_t {
  CLASS_DIGIT = 1,         // 0 to 9
  CLASS_LETTER = 2,        // A to Z, a to z and "_": what may begin a name
  CLASS_NUMBER_START = 4,  // a digit, "-" or ".": what begins a number literal in operand position
  CLASS_BLANK = 8,         // the space, the only blank of the language
  CLASS_CONTROL = 16,      // the bytes below 32 and 127, which a terminal does not show as themselves
};

struct CharacterTable {
  uint8_t classes[256] = {};
  uint8_t precedence[256] = {};  // of an operator: 1 for + -, 2 for * /, 3 for ^; 0 for any other byte
};

constexpr CharacterTable make_character_table() {
  CharacterTable table;
  for (int c = 0; c < 256; ++c) {
    uint8_t classes = 0;
    if (c >= '0' && c <= '9') classes |= CLASS_DIGIT | CLASS_NUMBER_START;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') classes |= CLASS_LETTER;
    if (c == '-' || c == '.') classes |= CLASS_NUMBER_START;
    if (c == ' ') classes |= CLASS_BLANK;
    if (c < 32 || c == 127) classes |= CLASS_CONTROL;
    table.classes[c] = classes;
  }
  table.precedence[static_cast<unsigned char>('+')] = table.precedence[static_cast<unsigned char>('-')] = 1;
  table.precedence[static_cast<unsigned char>('*')] = table.precedence[static_cast<unsigned char>('/')] = 2;
  table.precedence[static_cast<unsigned char>('^')] = 3;
  return table;
}

inline constexpr CharacterTable CHARACTER_TABLE = make_character_table();

// Whether c is in any of the classes of the mask.
inline bool in_class(char c, int classes) {
  return (CHARACTER_TABLE.classes[static_cast<unsigned char>(c)] & classes) != 0;
}

inline bool is_digit(char c) { return in_class(c, CLASS_DIGIT); }

// A letter, a digit or "_": what may continue a name.
inline bool is_in_name(char c) { return in_class(c, CLASS_LETTER | CLASS_DIGIT); }

inline int precedence_of(char c) { return CHARACTER_TABLE.precedence[static_cast<unsigned char>(c)]; }
