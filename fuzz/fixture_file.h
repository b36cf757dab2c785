// The fuzz targets that read definition files: the input written as files of
// this process's own in the temporary folder, and opened as the plotter opens
// them. An input stands for several files when it holds FILE_SEPARATOR bytes:
// the bytes between them are the files, in turn.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"

// The ASCII file separator, a byte the definition-file reader gives no role.
constexpr char FILE_SEPARATOR = '\x1c';

inline std::string fixture_path(int index = 0) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/curvplot-fuzz-" + std::to_string(getpid()) + "-" +
         std::to_string(index) + ".ini";
}

// The input cut at each FILE_SEPARATOR into at most max_files parts; the
// bytes after the last separator kept go with the last part.
inline std::vector<std::string_view> input_files(const uint8_t* data, size_t size, int max_files) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = input.find(FILE_SEPARATOR, start);
    if (end == std::string_view::npos || static_cast<int>(parts.size()) + 1 == max_files) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
}

// Writes bytes as fixture file `index`; false when that fails.
inline bool write_fixture(int index, std::string_view bytes) {
  std::FILE* f = std::fopen(fixture_path(index).c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// Writes the bytes as fixture file `index` and opens it; false when either fails.
inline bool open_as_file(int index, std::string_view bytes, TextFile& file) {
  return write_fixture(index, bytes) && open_text_file(file, fixture_path(index).c_str());
}

// Opens each file the input stands for (at most max_files) and hands it to
// visit, then closes it; the number of files, or -1 when one cannot be
// written or opened.
template <class Visit>
int visit_input_files(const uint8_t* data, size_t size, int max_files, Visit visit) {
  const std::vector<std::string_view> parts = input_files(data, size, max_files);
  for (size_t k = 0; k < parts.size(); ++k) {
    TextFile file{};
    if (!open_as_file(static_cast<int>(k), parts[k], file)) return -1;
    visit(file);
    close_text_file(file);
  }
  return static_cast<int>(parts.size());
}
