/*
 * Turns a script of items separated by ';' into the input events of a run. parse_events cuts out
 * each item, words_of splits it, and add_item chooses by the first word what to append. The codes
 * keep the order of all events, while the details of mouse events and resizes go to lists of their
 * own in the same order, so a code and its detail must be added together. Items are appended as
 * they are read, so those before a bad one stay in input.
 */
#include "render/events.h"

#include <charconv>
#include <cmath>

#include "base/key_codes.h"

namespace {

// The blank-separated words of one item.
std::vector<std::string_view> words_of(std::string_view item) {
  // The words are views into the script's text and last only as long as it does.
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < item.size()) {
    if (item[at] == ' ' || item[at] == '\t') {
      ++at;
      continue;
    }
    const size_t end = item.find_first_of(" \t", at);
    const size_t stop = end == std::string_view::npos ? item.size() : end;
    words.push_back(item.substr(at, stop - at));
    at = stop;
  }
  return words;
}

// A whole number and nothing else; from_chars reads no locale.
bool read_int(std::string_view word, int& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // Comparing stop with end refuses "12px", whose first two characters alone would read.
  return error == std::errc() && stop == end;
}

bool read_notches(std::string_view word, double& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  // from_chars also accepts "inf" and "nan", hence the check for a finite value.
  return error == std::errc() && stop == end && std::isfinite(value);
}

bool read_button(std::string_view word, MouseButton& button) {
  if (word == "left") button = MouseButton::LEFT;
  if (word == "right") button = MouseButton::RIGHT;
  return word == "left" || word == "right";
}

// Reads the pixels of words[first ..] into pixels, as many as it has room for.
bool read_pixels(const std::vector<std::string_view>& words, size_t first, int* pixels, size_t count) {
  // The count must match exactly: a drag with three numbers has 4 words, not 1 + 4, and fails.
  if (words.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!read_int(words[first + i], pixels[i])) return false;
  return true;
}

void add_mouse(ScriptedInput& input, MouseAction action, MouseButton button, int column, int row, double notches) {
  // The key loop finds out whether the pixel lies on the picture of the size it then has.
  const bool on_picture = column >= 0 && row >= 0;
  // A negative coordinate puts the event off the picture and zeroes both: (-5, 20) is stored as
  // (0, 0).
  input.mice.push_back({action, button, on_picture, on_picture ? column : 0, on_picture ? row : 0, notches});
  input.codes.push_back(KEY_MOUSE);
}

// The pixels are the start and the end: 10 20 30 40 presses at (10, 20), then moves to and
// releases at (30, 40).
void add_gesture(ScriptedInput& input, MouseButton button, const int* pixels) {
  add_mouse(input, MouseAction::PRESS, button, pixels[0], pixels[1], 0);
  add_mouse(input, MouseAction::MOVE, MouseButton::NONE, pixels[2], pixels[3], 0);
  add_mouse(input, MouseAction::RELEASE, button, pixels[2], pixels[3], 0);
}

// One item's events appended to input; false when it does not read.
bool add_item(const std::vector<std::string_view>& words, ScriptedInput& input) {
  // The caller must pass at least one word.
  const std::string_view verb = words[0];
  int pixels[4];
  double notches = 0;
  MouseButton button = MouseButton::NONE;
  // A branch may fill pixels or button and still fail; the later branches test other verbs, so the
  // item ends in the final else.
  if ((verb == "wheel-in" || verb == "wheel-out") && read_pixels(words, 1, pixels, 2)) {
    add_mouse(input, MouseAction::WHEEL, button, pixels[0], pixels[1], verb == "wheel-in" ? 1 : -1);
  } else if (verb == "wheel" && words.size() == 4 && read_notches(words[1], notches) &&
             read_pixels(words, 2, pixels, 2)) {
    add_mouse(input, MouseAction::WHEEL, button, pixels[0], pixels[1], notches);
  } else if ((verb == "drag" || verb == "box") && read_pixels(words, 1, pixels, 4)) {
    add_gesture(input, verb == "drag" ? MouseButton::LEFT : MouseButton::RIGHT, pixels);
  } else if ((verb == "press" || verb == "release") && words.size() == 4 && read_button(words[1], button) &&
             read_pixels(words, 2, pixels, 2)) {
    add_mouse(input, verb == "press" ? MouseAction::PRESS : MouseAction::RELEASE, button, pixels[0], pixels[1], 0);
  } else if (verb == "move" && read_pixels(words, 1, pixels, 2)) {
    add_mouse(input, MouseAction::MOVE, button, pixels[0], pixels[1], 0);
  } else if (verb == "key" && read_pixels(words, 1, pixels, 1) && pixels[0] >= 0 && pixels[0] <= 255) {
    // A key is its own code, one byte's value, and has no detail entry.
    input.codes.push_back(pixels[0]);
  } else if (verb == "resize" && read_pixels(words, 1, pixels, 2) && is_picture_size({pixels[0], pixels[1]})) {
    input.sizes.push_back({pixels[0], pixels[1]});
    input.codes.push_back(KEY_RESIZE);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Empty items (two ';' in a row, a ';' at the end) are allowed and add nothing.
EventsResult parse_events(std::string_view text, ScriptedInput& input) {
  size_t at = 0;
  for (int number = 1;; ++number) {
    const size_t end = text.find(';', at);
    const std::string_view item = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    const std::vector<std::string_view> words = words_of(item);
    // Empty items count too: in "move 1 2;;jump" the error names item 3.
    if (!words.empty() && !add_item(words, input))
      return {false, "item " + std::to_string(number) + " ('" + std::string(item) + "') does not read"};
    // The last item has no ';' after it, so the end is tested only once that item is added.
    if (end == std::string_view::npos) return {true, {}};
    at = end + 1;
  }
}
