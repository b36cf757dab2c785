// The fuzz targets that read a definition file: the input written as a file
// of this process's own in the temporary folder, and opened as the plotter
// opens it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text_file.h"

inline const std::string& fixture_path() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/curvplot-fuzz-" + std::to_string(getpid()) + ".ini";
  }();
  return path;
}

// Writes the input as the fixture and opens it; false when either fails.
inline bool open_input_as_file(const uint8_t* data, size_t size, TextFile& file) {
  std::FILE* f = std::fopen(fixture_path().c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return false;
  return open_text_file(file, fixture_path().c_str());
}
