// UTF-8 read one character at a time, strictly: the legend's names and the
// characters the window is typed.
#pragma once

// What a byte that starts no character decodes to.
constexpr unsigned NOT_A_CHARACTER = ~0u;

// The code point of the UTF-8 character that text starts with, and its byte
// count; NOT_A_CHARACTER with a count of 1 for a byte that starts none (an
// overlong form, a surrogate, a code point above U+10FFFF, a sequence cut
// short by a byte that does not continue it). text ends at a NUL, which never
// continues a sequence.
unsigned decode_utf8(const unsigned char* text, int& bytes);
