// A file read in text mode, line by line, from a fixed buffer, under the line
// rule of files/text_line.h. Each rewind drops the buffer, so the next read
// sees the file as it is on disk now.
#pragma once

#include <sys/types.h>

#include "files/text_line.h"

constexpr int TEXT_FILE_BUFFER_SIZE = 16384;

struct TextFile {
  int fd;                // -1 when not open
  bool at_end;           // set by the read that finds the end, cleared by rewinding
  bool ended_in_buffer;  // the buffer holds the file's last byte (or its Ctrl-Z)
  int size;              // bytes held in buffer
  int pos;               // next byte to hand out
  off_t next_offset;     // file offset of the byte after the buffer's content
  char buffer[TEXT_FILE_BUFFER_SIZE];
  const char* memory;  // when not null, the file's bytes, read in place of fd's
  size_t memory_size;
};

// Reads the file from the bytes given (a copy of it held in memory) in place
// of its descriptor, from the next rewind on; null goes back to the descriptor.
void read_text_file_from(TextFile& file, const char* bytes, size_t size);

// Opens a regular file for reading (open_regular_file); false when it cannot
// be opened or is not a regular file.
bool open_text_file(TextFile& file, const char* name);
void close_text_file(TextFile& file);
// Goes back to the start and clears the end-of-file indicator.
void rewind_text_file(TextFile& file);
// Goes to the byte at offset, as a rewind does to the start.
void seek_text_file(TextFile& file, off_t offset);

// Reads one line into line (up to capacity - 1 characters, terminated) and
// returns its length; the rest of a longer line is read and dropped through
// its line feed. Returns -1, and sets at_end, when the end comes before any
// character; a line cut by the end of the file sets at_end too.
int read_text_line(TextFile& file, char* line, int capacity);

// Reads and drops one line; false when the end came before any character.
bool skip_text_line(TextFile& file);
