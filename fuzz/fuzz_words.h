// The command-line fuzz targets: the input's bytes split at NUL into the words
// that follow the program's name, and the argv that points at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The program's name, then each run of bytes between NULs; a last empty run
// is no word.
inline std::vector<std::string> words_of_input(const char* program, const uint8_t* data, size_t size) {
  std::vector<std::string> words{program};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The argv of words, pointing into them: valid while words lives unchanged.
inline std::vector<const char*> argv_of(const std::vector<std::string>& words) {
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return argv;
}
