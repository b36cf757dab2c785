#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/c_locale_number.h"

namespace {

// How much of a long line is shown at least, and past the caret.
constexpr int SHOWN_LINE_LENGTH = 300;
constexpr int SHOWN_AFTER_CARET = 40;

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
  if (std::isnan(value)) return "nan";  // whatever its sign bit says
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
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

std::string printable(std::string_view line) {
  std::string out;
  for (const char c : line) append_shown(out, static_cast<unsigned char>(c));
  return out;
}

std::string caret_display(std::string_view line, int column) {
  const int shown_length = std::max(SHOWN_LINE_LENGTH, column + SHOWN_AFTER_CARET);
  std::string shown, pad;
  for (int i = 0; i < static_cast<int>(line.size()) && i < shown_length; ++i) {
    const int width = append_shown(shown, static_cast<unsigned char>(line[i]));
    if (i < column) pad.append(static_cast<size_t>(width), ' ');
  }
  // A caret just past the line's end points at where something is missing.
  for (int i = static_cast<int>(line.size()); i < column; ++i) pad += ' ';
  if (static_cast<int>(line.size()) > shown_length) shown += "…";
  return shown + "\n" + pad + "^\n";
}
