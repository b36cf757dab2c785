#include "definition/definition_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "definition/function_source.h"
#include "expr/functions.h"
#include "interaction/view.h"
#include "plot/curve.h"

namespace {

const std::string EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2";

struct Probe {
  double x;
  bool defined;
  double value;  // compared only when defined
};

struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<Probe> probes;
};

void write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class definition_file : public testing::Test {
 protected:
  void SetUp() override {
    build_function_table();
    dir = std::filesystem::temp_directory_path() / ("curvplot-definition-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

const double NOT_USED = 0;

}  // namespace

TEST_F(definition_file, pieces_of_fixture_files) {
  const std::string long_range = "0," + std::string(37, ' ') + "5";  // 40 characters
  const std::string long_expression = "x" + std::string(254, ' ') + "+ 1000" + std::string(39, ' ');
  const FileCase cases[] = {
      {"example", EXAMPLE, {{-1, true, std::sin(-1.0)}, {0, false, NOT_USED}, {2, true, 4}, {-5, false, NOT_USED}}},
      {"example ending in a line feed", EXAMPLE + "\n",
       {{-1, true, std::sin(-1.0)}, {0, false, NOT_USED}, {2, true, 4}, {-5, false, NOT_USED}}},
      {"CR LF line ends", "-3.14159, 0\r\nsin(x)\r\n0,\r\nx^2\r\n",
       {{-1, true, std::sin(-1.0)}, {0, false, NOT_USED}, {2, true, 4}}},
      {"lone CR is an ordinary character", "0, 5\n2\r+1\n-9,\r 9\n3\n", {{1, true, 0}, {7, true, 3}, {-10, false, NOT_USED}}},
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
      {"bounds are expressions", "sqrt(2), 2^10\nx\n",
       {{1.5, true, 1.5}, {1.4, false, NOT_USED}, {1023, true, 1023}, {1024, false, NOT_USED}}},
      {"failing expression gives 0", "-5, 5\n1/x\n-9, 9\nlog(x)\n",
       {{0, true, 0}, {2, true, 0.5}, {-6, true, 0}, {6, true, std::log(6.0)}}},
      {"first matching piece wins", "0, 10\n1\n5, 20\n2\n", {{6, true, 1}, {15, true, 2}}},
      {"long lines keep their roles", long_range + "\n1\n10, 20\n" + long_expression + "\n30, 40\n3\n",
       {{3, true, 1}, {15, true, 15}, {35, true, 3}, {25, false, NOT_USED}}},
      {"last range line without expression", "0, 5\n1\n6, 9", {{7, true, 0}, {1, true, 1}}},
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
    close_text_file(file);
  }
}

TEST_F(definition_file, line_reader_text_mode) {
  const std::string path = (dir / "lines.txt").string();
  // A CR CR LF keeps one CR; a line cut by the end of the file still counts.
  write_file(path, "ab\r\r\n\r\ncd\r" + std::string(300, 'y') + "\nend");
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  char line[256];
  EXPECT_EQ(read_text_line(file, line, 256), 3);
  EXPECT_STREQ(line, "ab\r");
  EXPECT_EQ(read_text_line(file, line, 256), 0);
  EXPECT_EQ(read_text_line(file, line, 8), 7);
  EXPECT_STREQ(line, "cd\ryyyy");
  EXPECT_FALSE(file.at_end);
  EXPECT_EQ(read_text_line(file, line, 256), 3);
  EXPECT_TRUE(file.at_end);
  EXPECT_EQ(read_text_line(file, line, 256), -1);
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
  bytes += std::string(TEXT_FILE_BUFFER_SIZE - 10 - bytes.size(), ' ') + "0, 5\r\nx+1\r\n";
  write_file(path, bytes);
  TextFile file{};
  ASSERT_TRUE(open_text_file(file, path.c_str()));
  EXPECT_EQ(scan_definition(file, 2).value, 3);
  EXPECT_TRUE(scan_definition(file, 2).defined);
  close_text_file(file);
}

TEST_F(definition_file, opened_once_at_the_first_sample_and_reread_every_sample) {
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  reset_function_source();
  EXPECT_EQ(function_value(3).value, 9);  // no file: the parabola
  write_file("curvplot.ini", "0, 5\n1\n");
  EXPECT_EQ(function_value(3).value, 9);  // a file created later is not noticed
  reset_function_source();
  EXPECT_EQ(function_value(3).value, 1);
  write_file("curvplot.ini", "0, 5\n2\n");  // rewritten in place: seen at the next sample
  EXPECT_EQ(function_value(3).value, 2);
  EXPECT_FALSE(function_value(6).defined);
  reset_function_source();
  std::filesystem::current_path(old_dir);
}

TEST_F(definition_file, example_picture_in_the_default_view) {
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  write_file("curvplot.ini", EXAMPLE + "\n");
  reset_function_source();
  apply_default_view();
  for (int px = 0; px < 640; ++px) {
    SCOPED_TRACE(px);
    const double x = static_cast<double>(px * Extended{view.xscale} + view.mX);
    const ColumnSample s = sample_column(static_cast<int16_t>(px));
    const bool in_sine = x > -3.14159 && x < 0, in_parabola = x > 0 && x * x <= 7.5;
    EXPECT_EQ(s.visible, in_sine || in_parabola);
    if (!s.visible) continue;
    const double y = in_sine ? std::sin(x) : x * x;
    EXPECT_EQ(s.py, round_half_up(static_cast<double>((Extended{7.5} - y) * view.yscale)));
  }
  reset_function_source();
  std::filesystem::current_path(old_dir);
}
