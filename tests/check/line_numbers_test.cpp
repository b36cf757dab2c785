// curvplot-check's line numbers past the lines an int counts: a file of more
// than 2^31 lines (2 GB of line feeds at least) numbers its pieces and its
// diagnostics in 64 bits, from the piece's index to the printed location.
#include <gtest/gtest.h>

#include <cstdint>

#include "check/definition_check.h"
#include "check/text.h"

namespace {

TEST(CheckLineNumbers, PiecesPastAnIntsLinesKeepTheirNumbers) {
  EXPECT_EQ(range_line_of(0), 1);
  EXPECT_EQ(range_line_of(1), 3);
  EXPECT_EQ(range_line_of((size_t{1} << 30) - 1), (int64_t{1} << 31) - 1);  // the last range line an int counts
  EXPECT_EQ(range_line_of(size_t{1} << 30), (int64_t{1} << 31) + 1);
  EXPECT_EQ(range_line_of(size_t{3} << 31), (int64_t{3} << 32) + 1);
}

TEST(CheckLineNumbers, LocationsPrintTheWholeNumber) {
  EXPECT_EQ(location_text("f.ini", 12, 3), "f.ini:12:3");
  EXPECT_EQ(location_text("f.ini", (int64_t{1} << 31) + 1, 1), "f.ini:2147483649:1");
  EXPECT_EQ(location_text("f.ini", (int64_t{3} << 32) + 2, 256), "f.ini:12884901890:256");
}

}  // namespace
