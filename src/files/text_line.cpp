/*
 * Builds one line from pieces of any size: after the start, each add stores what fits but counts
 * everything, and the end trims the CR and terminates.
 */
#include "files/text_line.h"

#include <cstring>

void start_text_line(TextLine& line, char* text, int capacity) {
  line.text = text;
  line.capacity = capacity;
  line.total = 0;
  line.stored = 0;
  line.last = 0;
}

long add_to_text_line(TextLine& line, const char* data, long n, bool& ended) {
  const char* feed = n > 0 ? static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(n))) : nullptr;
  const long part = feed != nullptr ? feed - data : n;
  // With capacity 4, "abcdef\n" stores 3 characters, yet total becomes 6 and 7 bytes are taken.
  const long room = line.capacity - 1 - line.stored;
  const long copied = part < room ? part : room;
  if (copied > 0) {
    std::memcpy(line.text + line.stored, data, static_cast<size_t>(copied));
    line.stored += static_cast<int>(copied);
  }
  // A piece that begins with the line feed leaves last alone, so a CR ending the previous piece is
  // still recognised.
  if (part > 0) line.last = data[part - 1];
  line.total += part;
  ended = feed != nullptr;
  return ended ? part + 1 : part;
}

// The CR is dropped only when it directly precedes the line feed.
long whole_text_line_length(const TextLine& line, bool ended_by_line_feed) {
  return ended_by_line_feed && line.total > 0 && line.last == '\r' ? line.total - 1 : line.total;
}

// A line longer than its capacity loses its CR with the rest it drops.
int end_text_line(TextLine& line, bool ended_by_line_feed) {
  // With capacity 4, "ab\r\n" has stored the CR too; length 2 puts the terminator over it.
  long length = whole_text_line_length(line, ended_by_line_feed);
  if (length > line.capacity - 1) length = line.capacity - 1;
  line.text[length] = '\0';
  return static_cast<int>(length);
}

long before_end_mark(const char* data, long n) {
  if (n <= 0) return 0;
  const void* mark = std::memchr(data, END_OF_FILE_MARK, static_cast<size_t>(n));
  return mark != nullptr ? static_cast<const char*>(mark) - data : n;
}
