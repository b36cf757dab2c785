// The answers typed into the window: the window's key codes become a line
// echoed on the screen text, and each line finished with Enter waits here,
// with its line feed, until the console's input reads it.
#pragma once

#include <cstddef>

#include "base/key_codes.h"

// Bytes of finished lines that may wait at once: more than one whole line.
constexpr int LINE_EDITOR_CAPACITY = 1024;

// Starts afresh: no finished line waits, nothing is being typed.
void line_editor_reset();

// Takes one key code read from the window while the questions wait: a
// printable byte (32 to 126, 160 to 255, Latin-1) is typed and echoed;
// Backspace (8) removes the last byte typed, never more than the line holds;
// Enter (13) finishes the line. Every other code is ignored, an extended key
// (0 and a second code) included. True when the code finished a line.
bool line_editor_take_key(int code);

// Whether a finished line waits to be handed over.
bool line_editor_has_line();

// Moves up to room bytes of the finished lines, oldest first, into `into`
// (the contract of a ConsoleInput's read). Returns how many; 0 when no line waits.
size_t line_editor_hand_over(char* into, size_t room);
