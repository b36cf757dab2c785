#include "files/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/regular_file.h"

bool open_text_file(TextFile& file, const char* name) {
  file.fd = open_regular_file(name).fd;
  if (file.fd < 0) return false;
  rewind_text_file(file);
  return true;
}

void close_text_file(TextFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

void rewind_text_file(TextFile& file) { seek_text_file(file, 0); }

void read_text_file_from(TextFile& file, const char* bytes, size_t size) {
  file.memory = bytes;
  file.memory_size = bytes != nullptr ? size : 0;
}

void seek_text_file(TextFile& file, off_t offset) {
  file.at_end = false;
  file.ended_in_buffer = false;
  file.size = 0;
  file.pos = 0;
  file.next_offset = offset;
}

namespace {

// Reads the file's next bytes into the buffer in one call; false when there
// are none. A short read or a Ctrl-Z marks the buffer as holding the end, so a
// small file costs one read per rewind.
ssize_t read_chunk(TextFile& file) {
  if (file.memory != nullptr) {
    const auto offset = static_cast<size_t>(file.next_offset);
    const size_t n = offset < file.memory_size ? std::min(file.memory_size - offset, size_t{TEXT_FILE_BUFFER_SIZE}) : 0;
    std::memcpy(file.buffer, file.memory + offset, n);
    return static_cast<ssize_t>(n);
  }
  ssize_t n;
  do {
    n = pread(file.fd, file.buffer, TEXT_FILE_BUFFER_SIZE, file.next_offset);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool fill_buffer(TextFile& file) {
  if (file.ended_in_buffer) return false;
  const ssize_t n = read_chunk(file);
  if (n <= 0) {
    file.ended_in_buffer = true;
    return false;
  }
  file.next_offset += n;
  file.size = static_cast<int>(before_end_mark(file.buffer, n));
  file.pos = 0;
  if (n < TEXT_FILE_BUFFER_SIZE || file.size < n) file.ended_in_buffer = true;
  return file.size > 0;
}

}  // namespace

// The line's bytes are taken from the buffer, refilled as often as the line
// needs, until its line feed or the end of the file.
int read_text_line(TextFile& file, char* line, int capacity) {
  if (file.at_end) return -1;
  TextLine taken;
  start_text_line(taken, line, capacity);
  bool ended = false;
  while (!ended) {
    if (file.pos == file.size && !fill_buffer(file)) {
      file.at_end = true;
      if (taken.total == 0) return -1;
      break;
    }
    file.pos += static_cast<int>(add_to_text_line(taken, file.buffer + file.pos, file.size - file.pos, ended));
  }
  return end_text_line(taken, ended);
}

// A capacity of one keeps nothing of the line.
bool skip_text_line(TextFile& file) {
  char none[1];
  return read_text_line(file, none, 1) >= 0;
}
