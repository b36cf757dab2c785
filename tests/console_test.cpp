#include "console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr double UNSET = 99;  // what a field holds when the read does not assign it

struct Bounds {
  double values[4] = {UNSET, UNSET, UNSET, UNSET};
};

int scan_bounds(Bounds& bounds) {
  const ScanField fields[] = {{.real = &bounds.values[0]},
                              {.real = &bounds.values[1]},
                              {.real = &bounds.values[2]},
                              {.real = &bounds.values[3]}};
  return console_scan("%lf, %lf, %lf, %lf", fields, 4);
}

struct Grid {
  long long on = 99;
  double spacing[2] = {UNSET, UNSET};
};

int scan_grid(Grid& grid) {
  const ScanField fields[] = {{.integer = &grid.on}, {.real = &grid.spacing[0]}, {.real = &grid.spacing[1]}};
  return console_scan("%d, %lf, %lf", fields, 3);
}

struct BoundsCase {
  const char* input;
  int result;
  double values[4];
};

struct GridCase {
  const char* input;
  int result;
  long long on;
  double spacing[2];
};

// Where the console's answers come from.
enum class AnswerSource { TEXT, PIPE, TERMINAL };

// Gives the console `typed` from the source (standard input for a pipe or a
// terminal); the old input comes back after. ready is false when the source
// cannot be had (no pseudo-terminal).
struct AnswersFrom {
  bool ready = false;
  int saved = -1;
  int terminal_master = -1;

  AnswersFrom(AnswerSource source, const std::string& typed) {
    if (source == AnswerSource::TEXT) {
      console_use_text(typed.c_str());
      ready = true;
      return;
    }
    const int fd = source == AnswerSource::PIPE ? pipe_holding(typed) : terminal_holding(typed);
    if (fd < 0) return;
    saved = dup(STDIN_FILENO);
    dup2(fd, STDIN_FILENO);
    close(fd);
    console_use_text(nullptr);
    ready = true;
  }
  ~AnswersFrom() {
    if (saved >= 0) {
      dup2(saved, STDIN_FILENO);
      close(saved);
    }
    if (terminal_master >= 0) close(terminal_master);
    console_use_text(nullptr);
  }

  // The read end of a pipe that holds text, its write end closed.
  static int pipe_holding(const std::string& text) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    return ends[0];
  }

  // The far side of a pseudo-terminal on which text has been typed.
  int terminal_holding(const std::string& text) {
    terminal_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_master < 0 || grantpt(terminal_master) != 0 || unlockpt(terminal_master) != 0) return -1;
    const int terminal = open(ptsname(terminal_master), O_RDWR | O_NOCTTY);
    if (terminal < 0) return -1;
    EXPECT_EQ(write(terminal_master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return terminal;
  }
};

}  // namespace

TEST(console, scans_bounds_with_scanf_rules) {
  const BoundsCase cases[] = {
      {"1, 2, 3, 4", 4, {1, 2, 3, 4}},
      {"1,2,3,4", 4, {1, 2, 3, 4}},                  // the blank matches no white space too
      {"-1,\t 2,\n\n 3,  4", 4, {-1, 2, 3, 4}},      // the blank skips line ends as well
      {"\n\n  \n5, 5, -5, -5", 4, {5, 5, -5, -5}},   // empty lines before the answer
      {"1 2 3 4", 1, {1, UNSET, UNSET, UNSET}},      // the comma must come next
      {"1 , 2, 3, 4", 1, {1, UNSET, UNSET, UNSET}},  // directly after the number
      {"1e1, 2.5E-1, -1e+1, 25e-2", 4, {10, 0.25, -10, 0.25}},
      {"+5, .5, 5., -.5", 4, {5, 0.5, 5, -0.5}},
      {"007, 1.5e0003, 0.0, -0", 4, {7, 1500, 0, 0}},
      {"1e-999, 1", 2, {0, 1, UNSET, UNSET}},         // too small: what it rounds to
      {"1e999, 1", 0, {UNSET, UNSET, UNSET, UNSET}},  // too large for a double
      {"-1e999, 1", 0, {UNSET, UNSET, UNSET, UNSET}},
      {"inf, 5, -5, -5", 0, {UNSET, UNSET, UNSET, UNSET}},
      {"5, nan, -5, -5", 1, {5, UNSET, UNSET, UNSET}},
      {"5, 5, infinity, -5", 2, {5, 5, UNSET, UNSET}},
      {"0x10, 5, -5, -5", 1, {0, UNSET, UNSET, UNSET}},  // 0, then x stops the reading
      {"1e, 2, 3, 4", 1, {1, UNSET, UNSET, UNSET}},      // an exponent mark without digits
      {"1e-, 2, 3, 4", 1, {1, UNSET, UNSET, UNSET}},     // is left unread
      {"1.2.3, 4", 1, {1.2, UNSET, UNSET, UNSET}},
      {"-, 2, 3, 4", 0, {UNSET, UNSET, UNSET, UNSET}},  // a sign alone
      {"- 5, 2, 3, 4", 0, {UNSET, UNSET, UNSET, UNSET}},
      {"., 2", 0, {UNSET, UNSET, UNSET, UNSET}},
      {"1, 2, 3, 4, 5", 4, {1, 2, 3, 4}},
      {"1, 2", 2, {1, 2, UNSET, UNSET}},  // the end after a field
      {"", CONSOLE_END, {UNSET, UNSET, UNSET, UNSET}},
      {"  \n \n", CONSOLE_END, {UNSET, UNSET, UNSET, UNSET}},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.input);
    console_use_text(c.input);
    Bounds bounds;
    EXPECT_EQ(scan_bounds(bounds), c.result);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bounds.values[i], c.values[i]) << "field " << i;
  }
}

TEST(console, scans_grid_answer_with_wide_integer) {
  const GridCase cases[] = {
      {"1, 0.5, 0.5", 3, 1, {0.5, 0.5}},
      {"7", 1, 7, {UNSET, UNSET}},
      {"65536, 1, 1", 3, 65536, {1, 1}},
      {"+3, 1, 1", 3, 3, {1, 1}},
      {"-9223372036854775808, 1", 2, -9223372036854775807LL - 1, {1, UNSET}},
      {"9223372036854775807, 1", 2, 9223372036854775807LL, {1, UNSET}},
      {"9223372036854775808, 1", 0, 99, {UNSET, UNSET}},  // too large to read
      {"99999999999999999999999, 1", 0, 99, {UNSET, UNSET}},
      {"0000000000000000000000000001, 2", 2, 1, {2, UNSET}},
      {"1.5, 2, 2", 1, 1, {UNSET, UNSET}},
      {"1e3, 2, 2", 1, 1, {UNSET, UNSET}},
      {"+, 2, 2", 0, 99, {UNSET, UNSET}},
      {"x", 0, 99, {UNSET, UNSET}},
      {"", CONSOLE_END, 99, {UNSET, UNSET}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.input);
    console_use_text(c.input);
    Grid grid;
    EXPECT_EQ(scan_grid(grid), c.result);
    EXPECT_EQ(grid.on, c.on);
    EXPECT_EQ(grid.spacing[0], c.spacing[0]);
    EXPECT_EQ(grid.spacing[1], c.spacing[1]);
  }
}

TEST(console, drop_discards_only_the_rest_of_the_current_line) {
  console_use_text("yes\nnext\n\nafter empty\n");
  console_drop_buffered_input();  // nothing read yet: nothing to drop
  EXPECT_EQ(console_read_char(), 'y');
  console_drop_buffered_input();
  EXPECT_EQ(console_read_char(), 'n');
  console_drop_buffered_input();
  EXPECT_EQ(console_read_char(), '\n');  // an empty line is read whole
  console_drop_buffered_input();         // so the line after it stays
  EXPECT_EQ(console_read_char(), 'a');
  console_drop_buffered_input();
  EXPECT_EQ(console_read_char(), CONSOLE_END);
}

TEST(console, lines_longer_than_the_buffer) {
  const std::string blanks(3 * CONSOLE_BUFFER_SIZE + 7, ' ');
  const std::string rest(CONSOLE_DROP_LIMIT - 2, ' ');
  const std::string text = blanks + "5, 5, -5, -5\n" + "y" + rest + "x\n" + "1, 2, 3\n";
  console_use_text(text.c_str());
  Bounds bounds;
  EXPECT_EQ(scan_bounds(bounds), 4);
  console_drop_buffered_input();
  EXPECT_EQ(console_read_char(), 'y');
  console_drop_buffered_input();  // reads on through the long line's end
  Grid grid;
  EXPECT_EQ(scan_grid(grid), 3);
  EXPECT_EQ(grid.on, 1);
}

// Dropping reads on at most CONSOLE_DROP_LIMIT bytes past what was buffered:
// a line feed beyond them is not looked for, and what follows stays unread.
TEST(console, drop_reads_on_a_bounded_amount) {
  struct Row {
    size_t rest;    // bytes of the answer's line after the character read
    int next_char;  // what the read after the drop finds
  } rows[] = {
      {10, '1'},
      // The first read takes a buffer's worth: 'y' and CONSOLE_BUFFER_SIZE - 1 bytes of the rest.
      {static_cast<size_t>(CONSOLE_BUFFER_SIZE + CONSOLE_DROP_LIMIT - 2), '1'},  // the line feed is the last byte taken
      {static_cast<size_t>(CONSOLE_BUFFER_SIZE + CONSOLE_DROP_LIMIT - 1), '\n'},  // one byte too far: it stays
      {static_cast<size_t>(10 * CONSOLE_BUFFER_SIZE), 'z'},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rest);
    const std::string text = "y" + std::string(row.rest, 'z') + "\n1\n";
    const AnswersFrom input(AnswerSource::PIPE, text.substr(0, 60000));
    EXPECT_EQ(console_read_char(), 'y');
    console_drop_buffered_input();
    EXPECT_EQ(console_read_char(), row.next_char);
  }
}

// Endless input without line feeds: every drop ends, every read mismatches.
TEST(console, endless_input_without_line_feeds_ends_each_drop) {
  const int saved = dup(STDIN_FILENO);
  const int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  dup2(zero, STDIN_FILENO);
  close(zero);
  console_use_text(nullptr);
  EXPECT_EQ(console_read_char(), 0);
  console_drop_buffered_input();
  Bounds bounds;
  EXPECT_EQ(scan_bounds(bounds), 0);
  console_drop_buffered_input();
  Grid grid;
  EXPECT_EQ(scan_grid(grid), 0);
  dup2(saved, STDIN_FILENO);
  close(saved);
  console_use_text(nullptr);
}

// Input that hands over `digits` ones and then the text `after`, without
// holding it: a pipe can give a number of any length.
struct LongNumber {
  uint64_t digits;
  std::string after;
};

long give_long_number(void* context, char* into, size_t room) {
  auto* number = static_cast<LongNumber*>(context);
  const size_t ones = static_cast<size_t>(std::min<uint64_t>(number->digits, room));
  if (ones > 0) {
    std::memset(into, '1', ones);
    number->digits -= ones;
    return static_cast<long>(ones);
  }
  const size_t n = std::min(room, number->after.size());
  number->after.copy(into, n);
  number->after.erase(0, n);
  return static_cast<long>(n);
}

// A number of more digits than an int counts is read to its end and refused,
// as a real too long or an integer too large is; the next line is read.
TEST(console, numbers_of_more_digits_than_an_int_counts) {
  constexpr uint64_t DIGITS = (uint64_t{1} << 31) + 1;
  LongNumber bounds_answer{DIGITS, ", 2\ny"};
  console_use_input(give_long_number, &bounds_answer);
  console_use_text(nullptr);
  Bounds bounds;
  EXPECT_EQ(scan_bounds(bounds), 0);
  EXPECT_EQ(bounds.values[0], UNSET);
  console_drop_buffered_input();
  EXPECT_EQ(console_read_char(), 'y');
  LongNumber grid_answer{DIGITS, ", 2\ny"};
  console_use_input(give_long_number, &grid_answer);
  console_use_text(nullptr);
  Grid grid;
  EXPECT_EQ(scan_grid(grid), 0);
  EXPECT_EQ(grid.on, 99);
  console_drop_buffered_input();
  EXPECT_EQ(console_read_char(), 'y');
  console_use_input(nullptr, nullptr);
  console_use_text(nullptr);
}

TEST(console, end_of_input_is_met_again_by_each_read) {
  console_use_text("5, 5");
  Bounds bounds;
  EXPECT_EQ(scan_bounds(bounds), 2);
  console_drop_buffered_input();
  EXPECT_EQ(scan_bounds(bounds), CONSOLE_END);
  EXPECT_EQ(console_read_char(), CONSOLE_END);
  EXPECT_EQ(console_read_char(), CONSOLE_END);
}

TEST(console, bytes_may_hold_nul) {
  const char bytes[] = {'5', ',', ' ', '\0', '\n'};
  console_use_bytes(bytes, sizeof bytes);
  Bounds bounds;
  EXPECT_EQ(scan_bounds(bounds), 1);
  EXPECT_EQ(bounds.values[0], 5);
}

// Lines typed ahead all at once, as text, through a pipe, which holds them all,
// or at a terminal, which hands over one line per read: none may be lost to
// the reading of the one before, nor to the drop after a formatted read.
TEST(console, typed_ahead_lines_from_every_source) {
  const std::string typed = "yes\n5, 5, -5, -5 and more\n1, 0.5, 0.5\n";
  for (const AnswerSource source : {AnswerSource::TEXT, AnswerSource::PIPE, AnswerSource::TERMINAL}) {
    SCOPED_TRACE(static_cast<int>(source));
    const AnswersFrom input(source, typed);
    if (!input.ready) continue;  // no terminal to be had
    EXPECT_EQ(console_read_char(), 'y');
    console_drop_buffered_input();
    Bounds bounds;
    EXPECT_EQ(scan_bounds(bounds), 4);
    EXPECT_EQ(bounds.values[3], -5);
    console_drop_buffered_input();
    Grid grid;
    EXPECT_EQ(scan_grid(grid), 3);
    EXPECT_EQ(grid.spacing[0], 0.5);
    EXPECT_EQ(grid.spacing[1], 0.5);
    if (source == AnswerSource::TERMINAL) continue;  // a terminal never ends by itself
    console_drop_buffered_input();
    EXPECT_EQ(console_read_char(), CONSOLE_END);
  }
}
