// The render tool's scripted input on arbitrary bytes: the escapes of its
// command line, and the whole program run on the keys and answers they give,
// which must always end and leave a usable View. The picture holds the working
// folder's two definition files and a third named but missing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "render/escapes.h"

namespace {

// Enough keys to reach far zooms and grid spacings without making one run slow.
constexpr size_t MAX_KEYS = 64;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// The input is the --keys text, a NUL, then the answers as typed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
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
  const int status = run_headless(codes.data(), static_cast<int>(codes.size()), answers.c_str());
  require(status == ESC_STATUS || status == BREAK_STATUS);
  require(view_is_usable(view));
  return 0;
}
