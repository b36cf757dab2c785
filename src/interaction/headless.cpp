#include "interaction/headless.h"

#include "definition/function_source.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "platform/console.h"
#include "platform/platform.h"

namespace {

constexpr const char* DEFAULT_ANSWERS = "y\n";

// The keyboard of one headless run: the codes still to be pressed.
struct ScriptedKeyboard {
  const int* keys;
  int count;
  int next;
};

// The raster is plain memory, so there is always a display to draw on.
GraphicsResult open_memory_display(void*) { return {true, nullptr}; }

// The next scripted code, then the break key for as long as it is asked.
int read_scripted_key(void* context) {
  auto* keyboard = static_cast<ScriptedKeyboard*>(context);
  if (keyboard->next >= keyboard->count) return KEY_BREAK;
  return keyboard->keys[keyboard->next++];
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the escape whose letter is at text[at]; at moves to the escape's
// last character.
EscapeResult decode_one_escape(std::string_view text, size_t& at, std::string& bytes) {
  switch (text[at]) {
    case '\\': bytes += '\\'; return {true, nullptr};
    case 'e': bytes += '\x1b'; return {true, nullptr};
    case 'n': bytes += '\n'; return {true, nullptr};
    case 'x': {
      const int high = at + 1 < text.size() ? hex_digit_value(text[at + 1]) : -1;
      const int low = at + 2 < text.size() ? hex_digit_value(text[at + 2]) : -1;
      if (high < 0 || low < 0) return {false, "\\x must be followed by two hexadecimal digits"};
      bytes += static_cast<char>(high * 16 + low);
      at += 2;
      return {true, nullptr};
    }
    default:
      return {false, "unknown escape (the escapes are \\\\, \\e, \\n and \\xHH)"};
  }
}

// A fresh program's state, with the answers taken from text and the
// prompts kept off standard output.
void begin_headless_run(const char* answers) {
  view = View{};
  reset_function_source();
  console_use_text(answers != nullptr ? answers : DEFAULT_ANSWERS);
  console_silence_output(true);
}

void end_headless_run() {
  console_silence_output(false);
  console_use_text(nullptr);
}

}  // namespace

EscapeResult decode_escapes(std::string_view text, std::string& bytes) {
  bytes.clear();
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') {
      bytes += text[at];
      continue;
    }
    if (++at == text.size()) return {false, "a backslash ends the text (write \\\\ for a backslash)"};
    const EscapeResult escape = decode_one_escape(text, at, bytes);
    if (!escape.ok) return escape;
  }
  return {true, nullptr};
}

// The View starts all zero and the definition file is opened afresh, as at
// program start, so that every run draws what a fresh process would.
int run_headless(const int* keys, int key_count, const char* answers) {
  ScriptedKeyboard keyboard{keys, keys == nullptr ? 0 : key_count, 0};
  const Platform platform{&keyboard, open_memory_display, read_scripted_key, nullptr, nullptr};
  begin_headless_run(answers);
  const int status = main_loop(platform);
  end_headless_run();
  return status;
}

bool run_headless_dialogue(const char* answers) {
  ScriptedKeyboard keyboard{nullptr, 0, 0};
  const Platform platform{&keyboard, open_memory_display, read_scripted_key, nullptr, nullptr};
  begin_headless_run(answers);
  const bool started = start_up(platform);
  end_headless_run();
  return started;
}
