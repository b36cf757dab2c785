#include "check/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/c_locale_number.h"
#include "base/decimal_text.h"
#include "console/shown_text.h"

namespace {

// How many bytes of a long line a quote shows, and how many of them may come
// after the caret.
constexpr size_t SHOWN_LINE_LENGTH = 300;
constexpr size_t SHOWN_AFTER_CARET = 40;

// Which signs the output uses: Unicode, or ASCII for another character set.
struct Signs {
  bool unicode;
};

Signs signs{true};

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A byte that continues a UTF-8 sequence takes no column on the terminal.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Appends one byte as the terminal shows it; returns the columns it takes.
int append_shown(std::string& out, unsigned char c) {
  if (is_control(c)) {
    out += '^';
    out += c == 0x7F ? '?' : static_cast<char>(c + '@');
    return 2;
  }
  out += static_cast<char>(c);
  return is_continuation(c) ? 0 : 1;
}

// A number beyond the range of doubles, read as the plotter's own conversion
// reads one: an overflow gives an infinity, an underflow zero or a denormal.
double read_out_of_range(const std::string& text) { return convert_in_c_locale(text.c_str()).value; }

}  // namespace

std::string format_number(double value) {
  char buffer[64];
  write_shortest_double(value, buffer, sizeof buffer);
  return buffer;
}

std::optional<double> parse_number(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) return read_out_of_range(std::string(text));
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::string printable(std::string_view line) { return shown_text(line); }

std::string location_text(std::string_view name, int64_t line, size_t column) {
  return std::string(name) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

void use_unicode_signs(bool unicode) { signs.unicode = unicode; }
const char* minus_infinity_sign() { return signs.unicode ? "−∞" : "-inf"; }
const char* plus_infinity_sign() { return signs.unicode ? "+∞" : "+inf"; }
const char* ellipsis_sign() { return signs.unicode ? "…" : "..."; }

// The caret stands at most SHOWN_LINE_LENGTH - SHOWN_AFTER_CARET bytes into
// the window, so that what leads up to it shows, and a line of up to
// SHOWN_LINE_LENGTH bytes is shown whole.
QuoteWindow quote_window(size_t column, size_t length) {
  const size_t reach = column + SHOWN_AFTER_CARET;
  const size_t first = std::min(reach > SHOWN_LINE_LENGTH ? reach - SHOWN_LINE_LENGTH : 0, length);
  return {first, std::min(length, first + SHOWN_LINE_LENGTH)};
}

// A window that starts inside a UTF-8 character starts at the next one.
std::string caret_display(std::string_view from_first, size_t column, size_t length) {
  const QuoteWindow window = quote_window(column, length);
  const size_t room = std::min(from_first.size(), window.end - window.first);
  std::string shown, pad;
  size_t i = 0;
  if (window.first > 0) {
    while (i < room && i < 3 && is_continuation(static_cast<unsigned char>(from_first[i]))) ++i;
    shown = ellipsis_sign();
    pad.append(signs.unicode ? 1 : shown.size(), ' ');
  }
  for (; i < room; ++i) {
    const int width = append_shown(shown, static_cast<unsigned char>(from_first[i]));
    if (window.first + i < column) pad.append(static_cast<size_t>(width), ' ');
  }
  // A caret past the bytes shown points at where something is missing.
  for (size_t at = window.first + room; at < column; ++at) pad += ' ';
  if (window.end < length) shown += ellipsis_sign();
  return shown + "\n" + pad + "^\n";
}

std::string quote_line(std::string_view line, size_t column) {
  const QuoteWindow window = quote_window(column, line.size());
  return caret_display(line.substr(window.first), column, line.size());
}
