// curvplot-render's command line on arbitrary arguments: the bytes split at
// NUL into the words after the program's name. Whatever they are, a usage
// error says what is wrong, and a reading to run has at most
// MAX_FUNCTION_FILES definition files, each a word given, none twice; a
// picture size and an enlargement within their limits, every resize too; an
// output named, in a format the dialogue's screen can take; and every event's code a key's, a mouse
// event's or a resize's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "base/view.h"
#include "fuzz_words.h"
#include "pictures/png_picture.h"
#include "render/render_options.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void require_picture_size(const PictureSize& size) { require(is_picture_size(size)); }

void check_options(const RenderOptions& options, const std::vector<const char*>& argv) {
  require(options.definitions.size() <= static_cast<size_t>(MAX_FUNCTION_FILES));
  for (size_t k = 0; k < options.definitions.size(); ++k) {
    const char* file = options.definitions[k];
    require(file != nullptr);
    require(std::find(argv.begin() + 1, argv.end(), file) != argv.end());
    for (size_t j = 0; j < k; ++j) require(std::strcmp(options.definitions[j], file) != 0);
  }
  require_picture_size(options.size);
  for (const PictureSize& size : options.events.sizes) require_picture_size(size);
  const PictureSize written =
      options.dialogue || options.events.sizes.empty() ? options.size : options.events.sizes.back();
  require(options.picture.scale >= 1 && options.picture.scale <= MAX_SCALE);
  require(std::max(written.width, written.height) * options.picture.scale <= MAX_PNG_SIDE);
  require(!options.output.empty());
  require(!options.dialogue || options.picture.format == PictureFormat::PNG);
  require(options.answers.find('\0') == std::string::npos);
  // Each code is a key (0 to 255), or a mouse event's or a resize's, and each
  // mouse event and each resize has its code.
  size_t mice = 0, sizes = 0;
  for (const int code : options.events.codes) {
    require((code >= 0 && code <= 255) || code == KEY_MOUSE || code == KEY_RESIZE);
    mice += code == KEY_MOUSE;
    sizes += code == KEY_RESIZE;
  }
  require(mice == options.events.mice.size() && sizes == options.events.sizes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> words = words_of_input("curvplot-render", data, size);
  const std::vector<const char*> argv = argv_of(words);
  const RenderCommandLine command = read_render_command_line(static_cast<int>(argv.size()), argv.data());
  switch (command.action) {
    case ArgumentAction::RUN: check_options(command.options, argv); break;
    case ArgumentAction::USAGE_ERROR: require(!command.problem.empty()); break;
    case ArgumentAction::HELP:
    case ArgumentAction::VERSION: require(command.parsed.action == command.action); break;
  }
  return 0;
}
