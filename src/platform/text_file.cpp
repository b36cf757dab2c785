#include "platform/text_file.h"

#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

void rewind_text_file(TextFile& file) {
  file.at_end = false;
  file.ended_in_buffer = false;
  file.size = 0;
  file.pos = 0;
  file.next_offset = 0;
}

namespace {

// Reads the file's next bytes into the buffer in one call; false when there
// are none. A short read or a Ctrl-Z marks the buffer as holding the end, so a
// small file costs one read per rewind.
bool fill_buffer(TextFile& file) {
  if (file.ended_in_buffer) return false;
  ssize_t n;
  do {
    n = pread(file.fd, file.buffer, TEXT_FILE_BUFFER_SIZE, file.next_offset);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    file.ended_in_buffer = true;
    return false;
  }
  file.next_offset += n;
  file.size = static_cast<int>(n);
  file.pos = 0;
  if (n < TEXT_FILE_BUFFER_SIZE) file.ended_in_buffer = true;
  if (const void* mark = std::memchr(file.buffer, END_OF_FILE_MARK, file.size)) {
    file.size = static_cast<int>(static_cast<const char*>(mark) - file.buffer);
    file.ended_in_buffer = true;
  }
  return file.size > 0;
}

// The reading of one line into `line`, across refills: the characters before
// the line feed (or the end), of which the first capacity - 1 are stored.
// Returns the number stored, or -1 when the end came before any character.
int take_line(TextFile& file, char* line, int capacity) {
  if (file.at_end) return -1;
  long total = 0;  // characters of the line read so far
  int stored = 0;
  char last = 0;
  for (;;) {
    if (file.pos == file.size && !fill_buffer(file)) {
      file.at_end = true;
      if (total == 0) return -1;
      break;
    }
    const char* start = file.buffer + file.pos;
    const int available = file.size - file.pos;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', available));
    const int chunk = feed != nullptr ? static_cast<int>(feed - start) : available;
    if (stored < capacity - 1) {
      const int room = capacity - 1 - stored;
      const int copied = chunk < room ? chunk : room;
      std::memcpy(line + stored, start, copied);
      stored += copied;
    }
    if (chunk > 0) last = start[chunk - 1];
    total += chunk;
    file.pos += chunk;
    if (feed != nullptr) {
      ++file.pos;
      // A carriage return directly before the line feed is dropped.
      if (last == '\r' && total <= stored) --stored;
      break;
    }
  }
  line[stored] = '\0';
  return stored;
}

}  // namespace

int read_text_line(TextFile& file, char* line, int capacity) {
  return take_line(file, line, capacity);
}

// At the end of the buffer, refills it and reads the line from there. A line
// that runs to the end of the file is terminated in the spare byte after the
// buffer; only a line that the buffer cuts before its end is copied.
const char* next_text_line_across_refill(TextFile& file, int capacity, int& length) {
  if (file.pos == file.size) {
    if (file.at_end || !fill_buffer(file)) {
      file.at_end = true;
      return nullptr;
    }
    return next_text_line(file, capacity, length);
  }
  if (!file.ended_in_buffer) {
    length = take_line(file, file.split_line, capacity);
    return file.split_line;
  }
  char* start = file.buffer + file.pos;
  int n = file.size - file.pos;
  file.pos = file.size;
  file.at_end = true;
  if (n > capacity - 1) n = capacity - 1;
  start[n] = '\0';
  length = n;
  return start;
}

bool skip_text_line_across_refill(TextFile& file) {
  if (file.at_end) return false;
  bool read_any = false;
  for (;;) {
    if (file.pos == file.size && !fill_buffer(file)) {
      file.at_end = true;
      return read_any;
    }
    const char* start = file.buffer + file.pos;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', file.size - file.pos));
    if (feed != nullptr) {
      file.pos += static_cast<int>(feed - start) + 1;
      return true;
    }
    file.pos = file.size;
    read_any = true;
  }
}
