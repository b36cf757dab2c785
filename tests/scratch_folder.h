// Test helper: a folder of one test's own, made afresh under the temporary
// folder and removed with all it holds at the end of its scope, and files
// written whole, byte for byte.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Writes bytes as the whole content of the file at path, in binary mode.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  ASSERT_TRUE(written && closed) << path;
}

// The folder is made by mkdtemp, so tests that run at once never share one.
// Entered, it is the current folder until the end of its scope, and the one
// current before is current again.
struct ScratchFolder {
  enum Entry { STAY, ENTER };

  explicit ScratchFolder(const std::string& name, Entry entry = STAY) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("curvplot-" + name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make the folder " << pattern;
      return;
    }
    path = pattern;
    if (entry == ENTER) {
      entered_from = std::filesystem::current_path();
      std::filesystem::current_path(path);
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!entered_from.empty()) std::filesystem::current_path(entered_from, ignored);
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The path of name inside the folder.
  std::filesystem::path operator/(const std::string& name) const { return path / name; }

  std::filesystem::path path;          // empty when it could not be made
  std::filesystem::path entered_from;  // empty unless entered
};
