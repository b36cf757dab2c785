// The render tool's scripted input on arbitrary bytes: the escapes and the
// mouse events of its command line, and the whole program run on the keys,
// events and answers they give, which must always end and leave a usable View.
// The picture holds the working folder's two definition files and a third
// named but missing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "render/escapes.h"
#include "render/events.h"

namespace {

// Enough keys and events to reach far zooms and grid spacings without making
// one run slow.
constexpr size_t MAX_KEYS = 64;
constexpr size_t MAX_EVENT_CODES = 64;
// A resize's picture, at most this many pixels a side, so that a run stays quick.
constexpr int MAX_FUZZ_SIDE = 1024;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// The input is the --keys text, a NUL, the answers as typed, and optionally
// a NUL and the --events text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first_nul = input.find('\0');
  const size_t second_nul = first_nul == std::string_view::npos ? first_nul : input.find('\0', first_nul + 1);
  ScriptedInput events;
  if (second_nul != std::string_view::npos) {
    const EventsResult parsed = parse_events(input.substr(second_nul + 1), events);
    require(parsed.ok || !parsed.error.empty());
    require(events.mice.size() + events.sizes.size() <= events.codes.size());
    for (PictureSize& size : events.sizes) {
      require(is_picture_size(size));
      size = {std::min(size.width, MAX_FUZZ_SIDE), std::min(size.height, MAX_FUZZ_SIDE)};
    }
    input = input.substr(0, second_nul);
  }
  const size_t split = input.find('\0');
  std::string keys;
  const EscapeResult decoded = decode_escapes(input.substr(0, split), keys);
  require(decoded.ok || decoded.error != nullptr);
  if (!decoded.ok) return 0;
  std::vector<int> codes;
  for (size_t i = 0; i < keys.size() && i < MAX_KEYS; ++i) codes.push_back(static_cast<unsigned char>(keys[i]));
  static const char* const names[] = {"curvplot.ini", "line.ini", "missing.ini"};
  set_definition_file_names(names, 3);
  const std::string answers(split == std::string_view::npos ? std::string_view("y\n") : input.substr(split + 1));
  for (size_t i = 0; i < events.codes.size() && i < MAX_EVENT_CODES; ++i) codes.push_back(events.codes[i]);
  const int status = run_headless_script(
      {codes.data(), static_cast<int>(codes.size()), events.mice.data(), static_cast<int>(events.mice.size()),
       events.sizes.data(), static_cast<int>(events.sizes.size())},
      answers.c_str());
  require(status == ESC_STATUS || status == BREAK_STATUS);
  require(view_is_usable(view));
  require(display.width == view.width && display.height == view.height);
  return 0;
}
