// Standard input and output for the start-up dialogue: prompts flushed
// before each read, dropping what input has buffered, reading one character,
// and the two formatted reads of the answers.
#pragma once

#include <cstddef>

// What the reads return when the input ends before anything could be read.
constexpr int CONSOLE_END = -1;

// How many bytes of input the console holds at once.
constexpr int CONSOLE_BUFFER_SIZE = 4096;

// The most that dropping reads on from the input, beyond what was buffered,
// looking for the end of the current line.
constexpr int CONSOLE_DROP_LIMIT = 4096;

// Where the console's input comes from when it is neither a text nor a plain
// descriptor: fills into with up to room bytes and returns how many, 0 at the
// end of input, -1 on an error (read(2)'s contract). A window that also takes
// the answers, or must stay responsive while they wait, provides one.
using ConsoleInput = long (*)(void* context, char* into, size_t room);

// Takes the answers from text instead of standard input (for tests and the
// render tool); the end of text is the end of input. Null: standard input again.
void console_use_text(const char* text);

// As console_use_text, for size bytes that may hold any value, NUL included.
void console_use_bytes(const char* bytes, size_t size);

// Reads standard input's answers through input (null: read(2) on standard
// input again); the input is called only when the buffer needs more bytes.
void console_use_input(ConsoleInput input, void* context);

// Drops everything written to standard output while on (for the render tool).
void console_silence_output(bool on);

// Writes text to standard output (but not to the terminal of a job in the
// background when the terminal has tostop set); it is flushed before the
// next read. The screen text, when on, shows it too, and shows each input
// line as a read first looks at it, so the screen reads like the console
// session.
void console_write(const char* text);

// Discards the rest of the line last read: what is buffered and, when that
// holds no line feed, what follows up to and including the next line feed,
// but at most CONSOLE_DROP_LIMIT bytes more; what lies beyond stays unread.
// A line whose first byte a read looked at and left (a failed conversion)
// counts as read, so it is discarded whole. Lines after it stay for the
// next read.
void console_drop_buffered_input();

// Reads one character (0 to 255), or CONSOLE_END at the end of input.
int console_read_char();

// Where one conversion of console_scan stores its value: a "%lf" into real,
// a "%d" into integer (read 64 bits wide).
struct ScanField {
  double* real = nullptr;
  long long* integer = nullptr;
};

// A formatted read with scanf's rules for the directives "%lf", "%d", white
// space (skips any white space, line ends included) and other characters
// (must match the next input character). Numbers are decimal only: no inf,
// nan or hexadecimal. Stops at the first mismatch, leaving later fields as
// they were. Returns the number of fields assigned, or CONSOLE_END when the
// input ended before the first conversion.
int console_scan(const char* format, const ScanField* fields, int count);
