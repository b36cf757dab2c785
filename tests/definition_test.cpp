#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "definition/definition_file.h"
#include "definition/definition_snapshot.h"
#include "definition/function_source.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "scratch_folder.h"

namespace {

// Two pieces: sin(x) between -3.14159 and 0, and x^2 above 0 with no upper bound. The last line
// has no line feed, so the text also tests a final line cut off by the end of the file; x = 0
// belongs to neither piece.
const std::string EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2";

// One x to ask a definition for, with the answer expected there.
struct Probe {
  double x;
  bool defined;
  double value;  // compared only when defined
};

// The bytes are a std::string, not a C string, because one fixture holds NUL characters.
struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<Probe> probes;
};

class definition_file : public testing::Test {
 protected:
  ScratchFolder dir{"definition", ScratchFolder::ENTER};  // where the redraws look for curvplot.ini
};

// Fills the value of a probe that expects no answer; it is never compared.
const double NOT_USED = 0;

// The same bits, or both a NaN: which operand's NaN an addition or a
// multiplication passes on is the C++ compiler's choice, in either evaluator.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

// x at and beside every bound the fixtures use, the extremes, and a sweep.
std::vector<double> sweep_points() {
  // Both infinities, NaN, both zeros and OPEN_BOUND are included because comparisons with a bound
  // are most likely to differ between the two evaluators there.
  std::vector<double> xs = {-HUGE_VAL, -OPEN_BOUND, -1e308,   -1e300,   -0.0,           0.0,  std::nan(""), 1e300,
                            1e308,     OPEN_BOUND,  HUGE_VAL, -3.14159, std::sqrt(2.0), 1023, 1024,         1e-300};
  // Ranges exclude their ends, so a bound and its two neighbouring doubles can get three different
  // answers.
  for (const double b : {-9.0, -5.0, -3.14159, -1.0, 0.0, 1.0, 3.0, 5.0, 6.0, 9.0, 10.0, 20.0, 30.0, 40.0}) {
    xs.push_back(b);
    xs.push_back(std::nextafter(b, -HUGE_VAL));
    xs.push_back(std::nextafter(b, HUGE_VAL));
  }
  // Steps of 0.125 from -25 to 25; each is exact in binary, so whole-number bounds are hit
  // exactly.
  for (int k = -200; k <= 200; ++k) xs.push_back(k * 0.125);
  return xs;
}

}  // namespace

TEST_F(definition_file, pieces_of_fixture_files) {
  const std::string long_range = "0," + std::string(37, ' ') + "5";  // 40 characters
  const std::string long_expression = "x" + std::string(254, ' ') + "+ 1000" + std::string(39, ' ');
  const FileCase cases[] = {
      {"example", EXAMPLE, {{-1, true, std::sin(-1.0)}, {0, false, NOT_USED}, {2, true, 4}, {-5, false, NOT_USED}}},
      {"example ending in a line feed",
       EXAMPLE + "\n",
       {{-1, true, std::sin(-1.0)}, {0, false, NOT_USED}, {2, true, 4}, {-5, false, NOT_USED}}},
      {"CR LF line ends",
       "-3.14159, 0\r\nsin(x)\r\n0,\r\nx^2\r\n",
       {{-1, true, std::sin(-1.0)}, {0, false, NOT_USED}, {2, true, 4}}},
      {"lone CR is an ordinary character",
       "0, 5\n2\r+1\n-9,\r 9\n3\n",
       {{1, true, 0}, {7, true, 3}, {-10, false, NOT_USED}}},
      {"Ctrl-Z after the last line feed", "0, 5\nx\n\x1a-9, 9\n7\n", {{1, true, 1}, {-1, false, NOT_USED}}},
      {"Ctrl-Z right after the last expression", "0, 5\nx\x1a\n-9, 9\n7\n", {{1, true, 1}, {-1, false, NOT_USED}}},
      {"NUL ends a line's text", std::string("0, 5\0 junk\nx*2\0+100\n", 20), {{1, true, 2}, {6, false, NOT_USED}}},
      {"empty file", "", {{0, false, NOT_USED}, {1e300, false, NOT_USED}}},
      {"blank line is an unbounded piece", "0, 1\n5\n\n3\n", {{0.5, true, 5}, {-7, true, 3}, {1e308, true, 3}}},
      {"bounds are open", "0, 1\n5\n", {{0, false, NOT_USED}, {1, false, NOT_USED}, {0.5, true, 5}}},
      {"bounds in the wrong order", "5, 1\n5\n", {{3, false, NOT_USED}}},
      {"no comma: only a lower bound", "3\n7\n", {{4, true, 7}, {2, false, NOT_USED}}},
      {"exp( holds an x and never matches", "exp(1), 5\n1\n", {{3, false, NOT_USED}, {-99, false, NOT_USED}}},
      {"upper-case X leaves the bound open", "X, 5\n1\n", {{-100, true, 1}, {6, false, NOT_USED}}},
      {"bounds are expressions",
       "sqrt(2), 2^10\nx\n",
       {{1.5, true, 1.5}, {1.4, false, NOT_USED}, {1023, true, 1023}, {1024, false, NOT_USED}}},
      {"failing expression gives 0",
       "-5, 5\n1/x\n-9, 9\nlog(x)\n",
       {{0, true, 0}, {2, true, 0.5}, {-6, true, 0}, {6, true, std::log(6.0)}}},
      {"first matching piece wins", "0, 10\n1\n5, 20\n2\n", {{6, true, 1}, {15, true, 2}}},
      {"long lines keep their roles",
       long_range + "\n1\n10, 20\n" + long_expression + "\n30, 40\n3\n",
       {{3, true, 1}, {15, true, 15}, {35, true, 3}, {25, false, NOT_USED}}},
      {"last range line without expression", "0, 5\n1\n6, 9", {{7, true, 0}, {1, true, 1}}},
      {"a NaN bound never matches",
       "1e308*10-1e308*10, 5\n1\n0, 1e308*10-1e308*10\n2\n-9, 9\n3\n",
       {{1, true, 3}, {-1e308, false, NOT_USED}}},
      {"infinite bounds", "1e308*10, 1\n1\n-1e308*10, 1e308*10\n2\n", {{1e308, true, 2}, {HUGE_VAL, false, NOT_USED}}},
      {"a failing bound is open",
       "1/0, 0\n1\n0, log(0)\n2\n",
       {{-1e300, true, 1}, {1e300, true, 2}, {0, false, NOT_USED}}},
      {"negative zero is zero",
       "-0, 1\n1\n-1, 0\n2\n",
       {{0, false, NOT_USED}, {-0.0, false, NOT_USED}, {0.5, true, 1}}},
      {"shared and nested ends",
       "0, 10\n1\n0, 5\n2\n-5, 0\n3\n10, 20\n4\n-5, 20\n5\n",
       {{0, true, 5}, {10, true, 5}, {5, true, 1}, {-5, false, NOT_USED}, {-1, true, 3}, {15, true, 4}}},
      {"an x after the comma never matches", "0, 5 x\n1\n-9, 9\n2\n", {{1, true, 2}}},
      {"comma inside a parenthesis", "(1,2), 5\n1\n", {{0, true, 1}, {-1e300, true, 1}}},
      {"long line with CR LF",
       "5, 6" + std::string(300, ' ') + "\r\n1\n" + "0, 5" + std::string(260, ' ') + "\r\n7\r\n",
       {{5.5, true, 1}, {1, true, 7}}},
  };
  const std::string path = (dir / "fixture.ini").string();
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, c.bytes);
    TextFile file{};
    ASSERT_TRUE(open_text_file(file, path.c_str()));
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(p.x);
      const FunctionAnswer answer = scan_definition(file, p.x);
      EXPECT_EQ(answer.defined, p.defined);
      if (p.defined && answer.defined) {
        EXPECT_EQ(answer.value, p.value);
      }
    }
    // The snapshot within its limits, and beyond them (too large a file, more
    // pieces than one or two) where the plain scan answers, answers exactly
    // as the text scan at every probe and across a wide sweep, and names the
    // same piece; so do all the x at once, in one pass (the sweep is in no
    // order, and holds a NaN and the same x twice).
    std::vector<double> xs = sweep_points();
    for (const Probe& p : c.probes) xs.push_back(p.x);
    ColumnScan columns;
    size_column_scan(columns, static_cast<int>(xs.size()));
    std::copy(xs.begin(), xs.end(), columns.xs.begin());
    RedrawCheck never = start_redraw_check(nullptr, nullptr);
    const SnapshotLimits limits[] = {
        SNAPSHOT_LIMITS, {1, SNAPSHOT_LIMITS.pieces}, {SNAPSHOT_LIMITS.bytes, 1}, {SNAPSHOT_LIMITS.bytes, 2}};
    for (const SnapshotLimits& limit : limits) {
      SCOPED_TRACE(testing::Message() << "limits " << limit.bytes << " bytes, " << limit.pieces << " pieces");
      DefinitionSnapshot* snapshot = create_snapshot();
      ASSERT_NE(snapshot, nullptr);
      make_snapshot(snapshot, file.fd, limit);
      ASSERT_TRUE(snapshot_columns(snapshot, file.fd, columns, never));
      for (size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i];
        SCOPED_TRACE(x);
        int64_t want_piece = -1;
        const FunctionAnswer want = scan_definition(file, x, &want_piece);
        const FunctionAnswer got = snapshot_value(snapshot, file.fd, x);
        const FunctionReading& together = columns.readings[i];
        ASSERT_EQ(got.defined, want.defined);
        ASSERT_EQ(together.defined, want.defined);
        ASSERT_EQ(want_piece > 0, want.defined);
        ASSERT_EQ(snapshot_piece(snapshot, file.fd, x), want_piece);
        ASSERT_EQ(together.piece, want.defined ? want_piece : 0);
        if (want.defined) {
          ASSERT_TRUE(same_bits(got.value, want.value)) << got.value << " " << want.value;
          ASSERT_TRUE(same_bits(together.value, want.value)) << together.value << " " << want.value;
        }
      }
      destroy_snapshot(snapshot);
    }
    close_text_file(file);
  }
}

// Pieces count from 1 in file order, a range line that never matches included.
TEST_F(definition_file, the_answering_piece_by_its_number) {
  const std::string path = (dir / "pieces.ini").string();
  write_file(path, "exp(1), 5\n1\n0, 10\n2\n5, 20\n3\n");
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  // x = 6 lies in both the second and the third piece, and the earlier one is reported. The first
  // piece still takes number 1 although it never matches, and 0 stands for no piece at all.
  for (const auto& [x, piece] : {std::pair{3.0, 2}, {6.0, 2}, {15.0, 3}, {-1.0, 0}}) {
    int64_t found = -1;
    scan_definition(file, x, &found);
    EXPECT_EQ(found, piece) << x;
  }
  close_text_file(file);
}

TEST_F(definition_file, line_reader_text_mode) {
  const std::string path = (dir / "lines.txt").string();
  // A CR CR LF keeps one CR; a line cut by the end of the file still counts.
  write_file(path, "ab\r\r\n\r\ncd\r" + std::string(300, 'y') + "\nend");
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  char line[256];
  // The result is the length of the line without its line end: of CR CR LF only the last CR goes
  // with the line feed, which leaves "ab" and one CR.
  EXPECT_EQ(read_text_line(file, line, 256), 3);
  EXPECT_STREQ(line, "ab\r");
  EXPECT_EQ(read_text_line(file, line, 256), 0);
  // A size of 8 leaves room for 7 characters and the closing NUL. The rest of the long line is
  // discarded, so the next read returns "end" and not more of the y characters.
  EXPECT_EQ(read_text_line(file, line, 8), 7);
  EXPECT_STREQ(line, "cd\ryyyy");
  EXPECT_FALSE(file.at_end);
  // The last line has no line feed. It is still returned with its length, but at_end is now set;
  // only the read after it gives -1, which keeps the end apart from an empty line, whose length is
  // 0.
  EXPECT_EQ(read_text_line(file, line, 256), 3);
  EXPECT_TRUE(file.at_end);
  EXPECT_EQ(read_text_line(file, line, 256), -1);
  // Going back must clear at_end too. The skip then passes over the first line, so the next read
  // finds the empty second one.
  rewind_text_file(file);
  EXPECT_FALSE(file.at_end);
  EXPECT_TRUE(skip_text_line(file));
  EXPECT_EQ(read_text_line(file, line, 256), 0);
  close_text_file(file);
}

TEST_F(definition_file, lines_across_buffer_refills) {
  // A file larger than the reader's buffer, with the CR LF of an expression
  // line split across the refill.
  const std::string path = (dir / "big.ini").string();
  std::string bytes;
  while (bytes.size() < TEXT_FILE_BUFFER_SIZE - 30) bytes += "-9, -8\n1\n";
  // The blanks bring the text to 10 bytes short of the buffer size. The range line with its CR LF
  // takes 6 of those and "x+1" with its CR the last 4, so the line feed is the first byte after a
  // full buffer. The loop above adds 9 bytes at a time and stops 22 to 30 bytes short, so the
  // subtraction cannot go below zero.
  bytes += std::string(TEXT_FILE_BUFFER_SIZE - 10 - bytes.size(), ' ') + "0, 5\r\nx+1\r\n";
  write_file(path, bytes);
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  // The filler pieces cover only -9 to -8, so x = 2 must reach the piece at the split: 2 + 1 = 3.
  EXPECT_EQ(scan_definition(file, 2).value, 3);
  EXPECT_TRUE(scan_definition(file, 2).defined);
  close_text_file(file);
}

TEST_F(definition_file, read_once_a_redraw) {
  reset_function_source();
  refresh_function_source();
  EXPECT_EQ(function_value(3).value, 9);  // no file: the parabola
  write_file("curvplot.ini", "0, 5\n1\n");
  EXPECT_EQ(function_value(3).value, 9);  // created during a redraw: seen at the next
  refresh_function_source();
  EXPECT_EQ(function_value(3).value, 1);
  write_file("curvplot.ini", "0, 5\n2\n");  // rewritten in place during a redraw: seen at the next
  EXPECT_EQ(function_value(3).value, 1);
  refresh_function_source();
  EXPECT_EQ(function_value(3).value, 2);
  // Once a file is there, an x outside its pieces is undefined; the parabola does not step in with
  // 36.
  EXPECT_FALSE(function_value(6).defined);
  reset_function_source();
}

// Both texts are 7 bytes long and the old times are put back, so neither size nor modification
// time shows the edit; only the contents do.
TEST_F(definition_file, edit_keeping_size_and_timestamp_shows_at_the_next_redraw) {
  write_file("curvplot.ini", "0, 5\n1\n");
  struct stat before;
  ASSERT_EQ(stat("curvplot.ini", &before), 0);
  reset_function_source();
  refresh_function_source();
  EXPECT_EQ(function_value(3).value, 1);
  write_file("curvplot.ini", "0, 9\n7\n");
  // utimensat takes the access time first and the modification time second.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "curvplot.ini", times, 0), 0);
  struct stat after;
  ASSERT_EQ(stat("curvplot.ini", &after), 0);
  // These two checks confirm the set-up: without equal size and time the test would prove nothing
  // about reading the contents.
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  refresh_function_source();
  EXPECT_EQ(function_value(3).value, 7);
  // x = 8 is outside the old range of 0 to 5, so this shows that the new range line was taken up
  // as well as the new expression.
  EXPECT_TRUE(function_value(8).defined);
  refresh_function_source();  // unchanged: the same answers
  EXPECT_EQ(function_value(8).value, 7);
  reset_function_source();
}

TEST_F(definition_file, snapshot_beyond_its_limits_follows_edits) {
  const std::string path = (dir / "big.ini").string();
  write_file(path, "0, 5\nx+1\n-9, 9\n2\n");
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  DefinitionSnapshot* snapshot = create_snapshot();
  ASSERT_NE(snapshot, nullptr);
  const SnapshotLimits tiny{1, SNAPSHOT_LIMITS.pieces};
  const SnapshotLimits held = make_snapshot(snapshot, file.fd, tiny);
  EXPECT_EQ(held.bytes, 0u);
  EXPECT_EQ(snapshot_value(snapshot, file.fd, 1).value, 2);
  EXPECT_EQ(snapshot_value(snapshot, file.fd, -1).value, 2);
  write_file(path, "0, 5\nx*3\n-9, 0\n4\n");  // the same size: the lines are read again
  make_snapshot(snapshot, file.fd, tiny);
  EXPECT_EQ(snapshot_value(snapshot, file.fd, 1).value, 3);
  EXPECT_EQ(snapshot_value(snapshot, file.fd, -1).value, 4);
  EXPECT_FALSE(snapshot_value(snapshot, file.fd, 6).defined);
  // Within the limits again, the same file is held and compiled.
  EXPECT_EQ(make_snapshot(snapshot, file.fd, SNAPSHOT_LIMITS).pieces, 2u);
  EXPECT_EQ(snapshot_value(snapshot, file.fd, 1).value, 3);
  destroy_snapshot(snapshot);
  close_text_file(file);
}

// The pass over a file for many x asks its check every so many pieces, and
// stops when told; once every x is taken it reads no further.
TEST_F(definition_file, one_pass_asks_its_check_and_ends_when_all_is_taken) {
  struct Looks {
    int count;
    RedrawVerdict answer;
  };
  const LookAtInput look = [](void* context) {
    auto* looks = static_cast<Looks*>(context);
    ++looks->count;
    return looks->answer;
  };
  std::string far_pieces;
  for (int k = 0; k < 5000; ++k) far_pieces += "1e9, 2e9\n1\n";
  const struct {
    const char* name;
    std::string bytes;
    RedrawVerdict answer;
    bool finished;
    bool looked;
  } cases[] = {
      {"all taken by the first piece", "-1e9, 1e9\nx\n" + far_pieces, RedrawVerdict::ABANDON, true, false},
      {"told to go on", far_pieces + "-1e9, 1e9\nx\n", RedrawVerdict::GO_ON, true, true},
      {"told to stop", far_pieces + "-1e9, 1e9\nx\n", RedrawVerdict::ABANDON, false, true},
  };
  const std::string path = (dir / "far.ini").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path, c.bytes);
    TextFile file{};
    ASSERT_TRUE(open_text_file(file, path.c_str()));
    ColumnScan columns;
    size_column_scan(columns, 3);
    columns.xs = {-1, 2, 0.5};
    Looks looks{0, c.answer};
    RedrawCheck check{look, &looks, nullptr, 0, RedrawVerdict::GO_ON};  // a look is due at once
    EXPECT_EQ(scan_definition_columns(file, columns, check), c.finished);
    EXPECT_EQ(looks.count > 0, c.looked);
    if (c.finished) {
      EXPECT_EQ(columns.readings[1].value, 2);
      EXPECT_EQ(columns.readings[1].piece, c.looked ? 5001 : 1);
    }
    close_text_file(file);
  }
}

// The limits of each snapshot may differ from the last one's (files that
// share them change): an unchanged file is held or left to the scan by the
// limits it is given now, and answers as the scan either way.
TEST_F(definition_file, unchanged_file_follows_its_limits) {
  const std::string path = (dir / "two.ini").string();
  write_file(path, "0, 5\nx+1\n-9, 9\n2\n");
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  DefinitionSnapshot* snapshot = create_snapshot();
  ASSERT_NE(snapshot, nullptr);
  const struct {
    SnapshotLimits limits;
    uint64_t bytes_held;
    size_t pieces_held;
  } steps[] = {
      {{SNAPSHOT_LIMITS.bytes, 1}, 17, 0},
      {{SNAPSHOT_LIMITS.bytes, 2}, 17, 2},
      {{SNAPSHOT_LIMITS.bytes, 1}, 17, 0},
      {{16, SNAPSHOT_LIMITS.pieces}, 0, 0},
      {SNAPSHOT_LIMITS, 17, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "limits " << step.limits.bytes << " bytes, " << step.limits.pieces << " pieces");
    const SnapshotLimits held = make_snapshot(snapshot, file.fd, step.limits);
    EXPECT_EQ(held.bytes, step.bytes_held);
    EXPECT_EQ(held.pieces, step.pieces_held);
    EXPECT_EQ(snapshot_value(snapshot, file.fd, 2).value, 3);
    EXPECT_EQ(snapshot_value(snapshot, file.fd, 6).value, 2);
    EXPECT_FALSE(snapshot_value(snapshot, file.fd, 10).defined);
  }
  destroy_snapshot(snapshot);
  close_text_file(file);
}

// A file of more pieces than the limit, here every one of them blank: the
// snapshot holds no more pieces than the limit and still answers as the text
// scan, whether the file is within the byte limit or not.
TEST_F(definition_file, snapshot_holds_at_most_its_limit_of_pieces) {
  const std::string path = (dir / "blank.ini").string();
  write_file(path, std::string(2 * SNAPSHOT_LIMITS.pieces + 4, '\n') + "7\n");
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  for (const SnapshotLimits& limits : {SNAPSHOT_LIMITS, SnapshotLimits{1, SNAPSHOT_LIMITS.pieces}}) {
    SCOPED_TRACE(limits.bytes);
    DefinitionSnapshot* snapshot = create_snapshot();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_LE(make_snapshot(snapshot, file.fd, limits).pieces, SNAPSHOT_LIMITS.pieces);
    for (const double x : {0.0, OPEN_BOUND, HUGE_VAL}) {
      const FunctionAnswer want = scan_definition(file, x), got = snapshot_value(snapshot, file.fd, x);
      EXPECT_EQ(got.defined, want.defined) << x;
      EXPECT_EQ(got.value, want.value) << x;
    }
    destroy_snapshot(snapshot);
  }
  close_text_file(file);
}

TEST_F(definition_file, example_picture_in_the_default_view) {
  write_file("curvplot.ini", EXAMPLE + "\n");
  reset_function_source();
  refresh_function_source();
  apply_default_view();
  for (int px = 0; px < 640; ++px) {
    SCOPED_TRACE(px);
    const double x = static_cast<double>(column_x(view, px));
    const ColumnSample s = sample_column(view, static_cast<int16_t>(px));
    const bool in_sine = x > -3.14159 && x<0, in_parabola = x> 0 && x * x <= 7.5;
    EXPECT_EQ(s.visible, in_sine || in_parabola);
    if (!s.visible) continue;
    const double y = in_sine ? std::sin(x) : x * x;
    EXPECT_EQ(s.py, round_half_up(static_cast<double>(row_of_y(view, y))));
  }
  reset_function_source();
}
