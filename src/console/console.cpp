#include "console/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/c_locale_number.h"
#include "console/screen_text.h"
#include "console/standard_streams.h"

namespace {

// The console's input side: bytes taken from standard input (or from a text
// given by a test) and not yet handed out. Whole lines typed ahead stay here
// until a read asks for them; dropping discards only the rest of the current line.
struct Console {
  int fd;               // where input comes from when text is null
  const char* text;     // answers from memory, or null
  ConsoleInput input;   // when set (and text is null), reads in place of fd
  void* input_context;  // passed to input
  size_t text_left;     // bytes of text not yet moved into the buffer
  bool silent;          // output is dropped
  bool input_ended;     // the current read has met the end of input
  bool at_line_start;   // the last character handed out ended a line
  bool next_seen;       // a read has looked at the next byte to hand out, and left it
  int size;             // bytes held in buffer
  int pos;              // next byte to hand out
  int shown;            // bytes of buffer before this one are on the screen text
  char buffer[CONSOLE_BUFFER_SIZE];
};

Console console = {STDIN_FILENO, nullptr, nullptr, nullptr, 0, false, false, true, false, 0, 0, 0, {}};

// Longest number text that is converted; a longer one is not read as a number.
constexpr int NUMBER_TEXT_CAPACITY = 512;

// Fetches more input into the buffer after the bytes not yet handed out.
// Standard input is read with whatever one read(2) gives: a terminal hands
// over one line at a time and a pipe what it holds; either way every byte
// stays here until it is read or dropped, so no typed-ahead line is lost.
// False at the end of input (or a read error), which holds for the rest of
// the current read so that one end of input never has to be given twice.
bool fill_buffer() {
  if (console.input_ended) return false;
  if (console.pos > 0) {
    std::memmove(console.buffer, console.buffer + console.pos, console.size - console.pos);
    console.size -= console.pos;
    console.shown = console.shown > console.pos ? console.shown - console.pos : 0;
    console.pos = 0;
  }
  char* into = console.buffer + console.size;
  const size_t room = CONSOLE_BUFFER_SIZE - console.size;
  ssize_t n;
  if (console.text != nullptr) {
    n = static_cast<ssize_t>(console.text_left < room ? console.text_left : room);
    std::memcpy(into, console.text, n);
    console.text += n;
    console.text_left -= n;
  } else if (console.input != nullptr) {
    do {
      n = console.input(console.input_context, into, room);
    } while (n < 0 && errno == EINTR);
  } else {
    do {
      n = read(console.fd, into, room);
    } while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    console.input_ended = true;
    return false;
  }
  console.size += static_cast<int>(n);
  return true;
}

// Puts the input on the screen text through the line that holds buffer[at]:
// a whole line as soon as a read looks at its first byte, as a console
// echoes a line when it is entered. A line not yet all in the buffer is shown
// as far as it has come, the rest when a read gets to it.
void show_input_through(int at) {
  int from = console.shown > console.pos ? console.shown : console.pos;
  while (from <= at) {
    const char* line_feed = static_cast<const char*>(std::memchr(console.buffer + from, '\n', console.size - from));
    const int end = line_feed != nullptr ? static_cast<int>(line_feed - console.buffer) + 1 : console.size;
    screen_text_write(console.buffer + from, static_cast<size_t>(end - from));
    from = end;
  }
  console.shown = from;
}

// The byte `ahead` places after the next one to hand out (0: the next one),
// reading more input when needed; CONSOLE_END when the input ends first.
int peek(int ahead) {
  while (console.size - console.pos <= ahead) {
    if (!fill_buffer()) return CONSOLE_END;
  }
  if (console.pos + ahead >= console.shown) show_input_through(console.pos + ahead);
  console.next_seen = true;
  return static_cast<unsigned char>(console.buffer[console.pos + ahead]);
}

// Hands out the next byte, which peek has shown to be there.
void advance() {
  console.at_line_start = console.buffer[console.pos] == '\n';
  console.next_seen = false;
  ++console.pos;
}

// A fresh start: nothing buffered, nothing handed out.
void reset_input() {
  console.input_ended = false;
  console.at_line_start = true;
  console.next_seen = false;
  console.size = 0;
  console.pos = 0;
  console.shown = 0;
}

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void skip_white_space() {
  while (is_space(peek(0))) advance();
}

// The characters of one number as they are read, for the conversion.
struct NumberText {
  char text[NUMBER_TEXT_CAPACITY];
  int length;
  bool too_long;
};

// Hands out the next byte and keeps it in number.
void take(NumberText& number) {
  if (number.length < NUMBER_TEXT_CAPACITY - 1) {
    number.text[number.length++] = console.buffer[console.pos];
  } else {
    number.too_long = true;
  }
  advance();
}

// Reads the text of a decimal number: an optional sign, digits with at most
// one point (one digit at least), and an optional exponent: e or E, an
// optional sign and digits. An exponent mark without digits is left unread,
// so "1e" reads as the number 1 followed by "e". False when no digit came.
bool read_number_text(NumberText& number) {
  number.length = 0;
  number.too_long = false;
  if (peek(0) == '+' || peek(0) == '-') take(number);
  bool digit_seen = false;  // a flag, not a count: a number may have any number of digits
  bool point = false;
  for (;;) {
    const int c = peek(0);
    if (is_digit(c)) {
      digit_seen = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    take(number);
  }
  if (!digit_seen) return false;
  if (peek(0) == 'e' || peek(0) == 'E') {
    const int sign_width = peek(1) == '+' || peek(1) == '-' ? 1 : 0;
    if (is_digit(peek(1 + sign_width))) {
      for (int i = 0; i < 1 + sign_width; ++i) take(number);
      while (is_digit(peek(0))) take(number);
    }
  }
  number.text[number.length] = '\0';
  return true;
}

// "%lf": a decimal number converted in the C locale. False, leaving value
// alone, when no number is there, when its text is too long, or when it is
// too large for a double; a number too small for one reads as what it rounds to.
bool read_real(double& value) {
  NumberText number;
  if (!read_number_text(number) || number.too_long) return false;
  const CLocaleNumber converted = convert_in_c_locale(number.text);
  if (!converted.converted) return false;
  if (converted.out_of_range && (converted.value > 1 || converted.value < -1)) return false;
  value = converted.value;
  return true;
}

// "%d": an optional sign and digits, read 64 bits wide. False, leaving value
// alone, when no digit came or the integer does not fit.
bool read_integer(long long& value) {
  bool negative = false;
  if (peek(0) == '+' || peek(0) == '-') {
    negative = peek(0) == '-';
    advance();
  }
  const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
  unsigned long long magnitude = 0;
  bool digit_seen = false;
  bool overflow = false;
  for (int c = peek(0); is_digit(c); c = peek(0)) {
    advance();
    digit_seen = true;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (magnitude > (limit - digit) / 10) overflow = true;
    if (!overflow) magnitude = magnitude * 10 + digit;
  }
  if (!digit_seen || overflow) return false;
  if (!negative || magnitude == 0) {
    value = static_cast<long long>(magnitude);
  } else {
    value = -static_cast<long long>(magnitude - 1) - 1;
  }
  return true;
}

// One conversion, "%lf" or "%d", into its field; false on a mismatch.
bool convert(bool real, const ScanField& field) {
  if (real) return field.real != nullptr && read_real(*field.real);
  return field.integer != nullptr && read_integer(*field.integer);
}

}  // namespace

void console_use_text(const char* text) { console_use_bytes(text, text != nullptr ? std::strlen(text) : 0); }

void console_use_bytes(const char* bytes, size_t size) {
  console.text = bytes;
  console.text_left = bytes != nullptr ? size : 0;
  console.fd = STDIN_FILENO;
  reset_input();
}

void console_use_input(ConsoleInput input, void* context) {
  console.input = input;
  console.input_context = context;
}

void console_silence_output(bool on) { console.silent = on; }

void console_write(const char* text) {
  if (!console.silent) write_prompt(text);
  screen_text_write(text, std::strlen(text));
}

void console_drop_buffered_input() {
  std::fflush(stdout);
  if (console.at_line_start && !console.next_seen) return;
  while (console.pos < console.size) {
    advance();
    if (console.at_line_start) return;
  }
  // The rest of the line is still to come: it is read and dropped through its
  // line feed, but never more than CONSOLE_DROP_LIMIT bytes of it, so that
  // endless input without line feeds cannot keep the program here.
  for (int dropped = 0; dropped < CONSOLE_DROP_LIMIT; ++dropped) {
    const int c = peek(0);
    if (c == CONSOLE_END) break;
    advance();
    if (c == '\n') break;
  }
  console.at_line_start = true;
}

int console_read_char() {
  std::fflush(stdout);
  console.input_ended = false;
  const int c = peek(0);
  if (c != CONSOLE_END) advance();
  return c;
}

int console_scan(const char* format, const ScanField* fields, int count) {
  std::fflush(stdout);
  console.input_ended = false;
  int assigned = 0;
  const char* directive = format;
  while (*directive != '\0') {
    if (is_space(static_cast<unsigned char>(*directive))) {
      skip_white_space();
      ++directive;
      continue;
    }
    if (*directive == '%') {
      const bool real = std::strncmp(directive, "%lf", 3) == 0;
      if (!real && std::strncmp(directive, "%d", 2) != 0) break;
      if (assigned == count) break;
      skip_white_space();
      if (peek(0) == CONSOLE_END) return assigned == 0 ? CONSOLE_END : assigned;
      if (!convert(real, fields[assigned])) break;
      ++assigned;
      directive += real ? 3 : 2;
      continue;
    }
    // Any other character of the format must come next in the input.
    const int c = peek(0);
    if (c == CONSOLE_END) return assigned == 0 ? CONSOLE_END : assigned;
    if (c != static_cast<unsigned char>(*directive)) break;
    advance();
    ++directive;
  }
  return assigned;
}
