// A file read in text mode, line by line, from a fixed buffer: CR directly
// before LF is dropped and Ctrl-Z ends the file. Each rewind drops the buffer,
// so the next read sees the file as it is on disk now.
#pragma once

#include <sys/types.h>

#include <cstring>

constexpr int TEXT_FILE_BUFFER_SIZE = 16384;
constexpr int TEXT_LINE_CAPACITY = 256;  // the most that next_text_line keeps of a line, terminator included
constexpr char END_OF_FILE_MARK = 26;  // Ctrl-Z

struct TextFile {
  int fd;             // -1 when not open
  bool at_end;        // set by the read that finds the end, cleared by rewinding
  bool ended_in_buffer;  // the buffer holds the file's last byte (or its Ctrl-Z)
  int size;           // bytes held in buffer
  int pos;            // next byte to hand out
  off_t next_offset;  // file offset of the byte after the buffer's content
  // The file's bytes, with one place more for the terminator of a last line
  // that has no line feed.
  char buffer[TEXT_FILE_BUFFER_SIZE + 1];
  char split_line[TEXT_LINE_CAPACITY];  // a line that a refill splits, for next_text_line
};

// Opens a regular file for reading (open_regular_file); false when it cannot
// be opened or is not a regular file.
bool open_text_file(TextFile& file, const char* name);
void close_text_file(TextFile& file);
// Goes back to the start and clears the end-of-file indicator.
void rewind_text_file(TextFile& file);

// Reads one line into line (up to capacity - 1 characters, terminated) and
// returns its length; the rest of a longer line is read and dropped through
// its line feed. Returns -1, and sets at_end, when the end comes before any
// character; a line cut by the end of the file sets at_end too.
int read_text_line(TextFile& file, char* line, int capacity);

// The readers' road when the buffer does not hold the whole line from the
// read position: at the end of what it holds, or for a line a refill splits.
const char* next_text_line_across_refill(TextFile& file, int capacity, int& length);
bool skip_text_line_across_refill(TextFile& file);

// Reads one line as read_text_line does, but hands out its text where it lies
// instead of copying it: terminated in place in the buffer, or, for a line
// that a refill splits, in split_line. Valid until the next read or rewind.
// Null, and sets at_end, when the end comes before any character; otherwise
// `length` is what read_text_line would return. capacity <= TEXT_LINE_CAPACITY.
// A line ended by its line feed within the buffer is terminated over its CR,
// its line feed or its first character beyond capacity - 1, all of them bytes
// of the line itself. at_end is only ever set with the buffer used up, so a
// byte left in the buffer means the end is not yet found.
inline const char* next_text_line(TextFile& file, int capacity, int& length) {
  if (file.pos < file.size) {
    char* start = file.buffer + file.pos;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', file.size - file.pos));
    if (feed != nullptr) {
      int n = static_cast<int>(feed - start);
      file.pos += n + 1;
      if (n > 0 && start[n - 1] == '\r') --n;  // CR directly before LF is dropped
      if (n > capacity - 1) n = capacity - 1;
      start[n] = '\0';
      length = n;
      return start;
    }
  }
  return next_text_line_across_refill(file, capacity, length);
}

// Reads and drops one line; false when the end came before any character.
inline bool skip_text_line(TextFile& file) {
  if (file.pos < file.size) {
    const char* start = file.buffer + file.pos;
    if (const void* feed = std::memchr(start, '\n', file.size - file.pos)) {
      file.pos += static_cast<int>(static_cast<const char*>(feed) - start) + 1;
      return true;
    }
  }
  return skip_text_line_across_refill(file);
}
