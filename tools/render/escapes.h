// The escapes in which curvplot-render's command line writes the keys and
// answers of a windowless run.
#pragma once

#include <string>
#include <string_view>

// The outcome of decoding a scripted text: ok, or what is wrong with it.
struct EscapeResult {
  bool ok;
  const char* error;  // when not ok
};

// Decodes a script as written on a command line into the bytes it stands for:
// \\ a backslash, \e Esc (27), \n a line feed, \xHH any byte (two hexadecimal
// digits); every other byte stands for itself. Fails on any other escape.
EscapeResult decode_escapes(std::string_view text, std::string& bytes);
