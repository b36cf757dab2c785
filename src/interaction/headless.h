// The plotter without a window: the real start-up and key loop over a
// scripted keyboard and scripted dialogue answers, leaving the final picture
// in the raster; and the escapes in which the render tool's command line
// writes those keys and answers. Used by the render tool and by tests.
#pragma once

#include <string>
#include <string_view>

// Runs the whole program (function table, dialogue, first redraw, key loop)
// as if freshly started: the dialogue reads answers (null: "y\n", the
// defaults), the key loop reads the key_count codes of keys and then a break
// key. Prompts are not shown. Returns main_loop's exit status: 27 when a code
// was Esc, BREAK_STATUS when the keys ran out.
int run_headless(const int* keys, int key_count, const char* answers);

// Runs the start-up as run_headless does but stops before the first redraw,
// leaving in the raster the dialogue's prompts and answers as the console
// shows them on the screen. False only if the display could not be opened.
bool run_headless_dialogue(const char* answers);

// The outcome of decoding a scripted text: ok, or what is wrong with it.
struct EscapeResult {
  bool ok;
  const char* error;  // when not ok
};

// Decodes a script as written on a command line into the bytes it stands for:
// \\ a backslash, \e Esc (27), \n a line feed, \xHH any byte (two hexadecimal
// digits); every other byte stands for itself. Fails on any other escape.
EscapeResult decode_escapes(std::string_view text, std::string& bytes);
