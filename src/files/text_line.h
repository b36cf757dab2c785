// The text-mode line rule that every reader of a definition file follows: a
// line ends at its line feed, a CR directly before that line feed is dropped,
// a line keeps at most its first capacity - 1 characters (the rest is read
// and dropped), a last line without a line feed still counts, and Ctrl-Z
// ends the file. The bytes of one line may arrive in several pieces.
#pragma once

constexpr int TEXT_LINE_CAPACITY = 256;  // the most a reader keeps of a line, terminator included
constexpr char END_OF_FILE_MARK = 26;    // Ctrl-Z

// One line while its bytes are being taken.
struct TextLine {
  char* text;    // where the kept characters go: capacity bytes
  int capacity;  // terminator included, at least 1
  long total;    // characters of the line taken so far
  int stored;    // of which kept in text
  char last;     // the last character taken, 0 before any
};

// Begins a line whose kept characters go to text[0 .. capacity - 2].
void start_text_line(TextLine& line, char* text, int capacity);

// Takes the bytes of data[0 .. n - 1] that belong to the line and returns how
// many it took: through the line feed, which sets `ended`, or all of them.
long add_to_text_line(TextLine& line, const char* data, long n, bool& ended);

// The whole line's length, kept or not, once it has ended as end_text_line
// is told: without the CR that directly precedes its line feed.
long whole_text_line_length(const TextLine& line, bool ended_by_line_feed);

// Ends the line (by its line feed, or by the end of the file), terminates its
// text and returns the number of characters kept.
int end_text_line(TextLine& line, bool ended_by_line_feed);

// The number of bytes of data[0 .. n - 1] before the first Ctrl-Z.
long before_end_mark(const char* data, long n);
