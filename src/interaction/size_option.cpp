/*
 * Splits a size at its first x, reads each half as an int and checks the range before writing the
 * caller's size.
 */
#include "interaction/size_option.h"

#include <charconv>

const char* const SIZE_RULE = "must be WIDTHxHEIGHT, WIDTH from 64 to 8192 and HEIGHT from 48 to 8192";
static_assert(MIN_WIDTH == 64 && MAX_WIDTH == 8192 && MIN_HEIGHT == 48 && MAX_HEIGHT == 8192, "SIZE_RULE names them");

namespace {

// A whole number of decimal digits only (no sign), and nothing else.
bool read_digits(std::string_view text, int& value) {
  // from_chars accepts a leading minus, so the first character is checked here.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // For 640x480x2 the height text is 480x2: stop rests on the x, short of end. Overflow sets
  // error.
  return error == std::errc() && stop == end;
}

}  // namespace

bool read_picture_size(std::string_view text, PictureSize& size) {
  const size_t times = text.find('x');
  if (times == std::string_view::npos) return false;
  PictureSize read{0, 0};
  if (!read_digits(text.substr(0, times), read.width) || !read_digits(text.substr(times + 1), read.height))
    return false;
  if (!is_picture_size(read)) return false;
  size = read;
  return true;
}
