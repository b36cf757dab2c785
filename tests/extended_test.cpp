#include "base/extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr double TINY = std::numeric_limits<double>::denorm_min();

TEST(extended, whole_numbers_and_doubles_convert_exactly) {
  const int whole[] = {0, 1, -1, 639, 479, -32768, 2147483647, -2147483647 - 1};
  for (const int i : whole) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<double>(Extended{i}), static_cast<double>(i));
  }
  const double reals[] = {0.1, -0.1, DBL_MAX, -DBL_MAX, DBL_MIN, TINY, -TINY, 0x1.8p-1070, INF, -INF};
  for (const double d : reals) {
    SCOPED_TRACE(d);
    EXPECT_EQ(static_cast<double>(Extended{d}), d);
  }
  EXPECT_TRUE(std::signbit(static_cast<double>(Extended{-0.0})));
  EXPECT_TRUE(std::isnan(static_cast<double>(Extended{NAN_VALUE})));
}

TEST(extended, rounds_to_double_at_the_subnormal_spacing_and_overflows_to_inf) {
  struct Row {
    Extended value;
    double expected;
  };
  const Row rows[] = {
      {Extended{TINY} * 0.5, 0.0},       // a tie with 0 rounds to even
      {Extended{TINY} * 0.75, TINY},     // above the tie
      {Extended{TINY} * 1.5, 2 * TINY},  // a tie to the even neighbour
      {Extended{TINY} * 2.5, 2 * TINY},
      {Extended{TINY} * TINY, 0.0},
      {Extended{DBL_MIN} * (1 - 0x1p-60), DBL_MIN},  // a subnormal rounding up becomes normal
      {Extended{DBL_MAX} * 2, INF},
      {Extended{DBL_MAX} + 0x1p970, INF},  // half a place above the largest double: a tie away from it
      {Extended{DBL_MAX} + 0x1p969, DBL_MAX},
      {Extended{1.0} + 0x1p-53, 1.0},  // ties at double's precision go to even
      {Extended{1.0} + 0x1.8p-53, 1.0 + 0x1p-52},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(static_cast<double>(row.value), row.expected);
  }
}

TEST(extended, floor_and_ceil) {
  struct Row {
    double value, floor, ceil;
  };
  const Row rows[] = {
      {2.5, 2, 3},        {-2.5, -3, -2},
      {0.25, 0, 1},       {-0.25, -1, -0.0},
      {7, 7, 7},          {0x1.fffffffffffffp51, 0x1p52 - 1, 0x1p52},
      {-0.0, -0.0, -0.0}, {1e300, 1e300, 1e300},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const double f = static_cast<double>(floor(Extended{row.value}));
    const double c = static_cast<double>(ceil(Extended{row.value}));
    EXPECT_EQ(f, row.floor);
    EXPECT_EQ(c, row.ceil);
    EXPECT_EQ(std::signbit(c), std::signbit(row.ceil));
  }
  // A fraction of the last bit that carries into a new power of two.
  EXPECT_EQ(static_cast<double>(ceil(Extended{0x1p62} - 0.5)), 0x1p62);
}

// The word division the software form uses where the machine has no wide
// division, against the compiler's exact one: quotients on and next to whole
// numbers, the smallest and largest divisors, and a sweep.
TEST(extended, word_division_by_estimates_is_exact) {
  using extended_detail::Wide;
  const uint64_t top = uint64_t{1} << 63, all = ~uint64_t{0};
  struct Row {
    uint64_t n, d;
  };
  std::vector<Row> rows = {
      {top, top},
      {all, top},
      {top, all},
      {all, all},
      {all - 1, all},
      {top + 1, all},
      {all, top + 1},
      {0, top},
      {1, all},
      {top, top + 1},
      {0xAAAAAAAAAAAAAAABull, 0xC000000000000001ull},
      {0xFFFFFFFF00000000ull, 0xFFFFFFFF00000001ull},
      {0x8000000100000000ull, 0x8000000080000000ull},
  };
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t d = random() | top;
    // Dividends that make the quotient land on a whole number, or one off it.
    const uint64_t q = random() >> (random() % 2);
    const Wide exact = Wide{q} * d + (random() % 3 == 0 ? d - 1 : random() % 2);
    const uint64_t n = static_cast<uint64_t>(exact >> 63);
    rows.push_back({n, d});
    rows.push_back({random(), d});
  }
  int failures = 0;
  for (const Row& row : rows) {
    const Wide numerator = Wide{row.n} << 63;
    const extended_detail::QuotientStep step = extended_detail::divide_by_estimates(row.n, row.d);
    const bool same = step.quotient == static_cast<uint64_t>(numerator / row.d) &&
                      step.remainder == static_cast<uint64_t>(numerator % row.d);
    if (!same && ++failures <= 10) ADD_FAILURE() << std::hex << row.n << " * 2^63 / " << row.d;
  }
  EXPECT_EQ(failures, 0);
}

#if LDBL_MANT_DIG == 64

// The software form against the x87 hardware, bit for bit.

// "" when the software value holds exactly the bits of the x87 value, else both.
std::string difference(NativeExtended native, SoftExtended soft) {
  uint64_t significand = 0;
  uint16_t sign_exponent = 0;
  std::memcpy(&significand, &native.value, sizeof significand);
  std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&native.value) + 8, sizeof sign_exponent);
  const bool negative = (sign_exponent & 0x8000) != 0;
  const int field = sign_exponent & 0x7FFF;
  bool same = false;
  switch (soft.kind) {
    case SoftExtended::NOT_A_NUMBER: same = std::isnan(native.value); break;
    case SoftExtended::ZERO: same = field == 0 && significand == 0 && negative == soft.negative; break;
    case SoftExtended::INFINITE:
      same = field == 0x7FFF && significand == uint64_t{1} << 63 && negative == soft.negative;
      break;
    case SoftExtended::FINITE:
      same = field == soft.exponent + 16383 && significand == soft.significand && negative == soft.negative;
      break;
  }
  if (same) return {};
  char text[160];
  std::snprintf(text, sizeof text, "x87 %La (field %#x) against software kind %d %c 0x%016llx * 2^(%d-63)",
                native.value, field, soft.kind, soft.negative ? '-' : '+',
                static_cast<unsigned long long>(soft.significand), soft.exponent);
  return text;
}

// Applies every operation to one pair of operands in both forms and counts
// what differs; failures are reported, at most a few.
struct Comparison {
  long operations = 0;
  int failures = 0;

  void check(const char* what, NativeExtended native, SoftExtended soft, const NativeExtended (&in_native)[2]) {
    ++operations;
    const std::string diff = difference(native, soft);
    if (diff.empty() || ++failures > 10) return;
    ADD_FAILURE() << what << " of " << static_cast<double>(in_native[0]) << " and " << static_cast<double>(in_native[1])
                  << ": " << diff;
  }

  void check_bool(const char* what, bool native, bool soft) {
    ++operations;
    if (native == soft || ++failures > 10) return;
    ADD_FAILURE() << what << ": x87 " << native << ", software " << soft;
  }

  void check_double(NativeExtended native, SoftExtended soft) {
    ++operations;
    const double n = static_cast<double>(native), s = static_cast<double>(soft);
    if ((std::isnan(n) && std::isnan(s)) || std::memcmp(&n, &s, sizeof n) == 0 || ++failures > 10) return;
    ADD_FAILURE() << "to double: x87 " << std::hexfloat << n << ", software " << s;
  }

  void compare_pair(NativeExtended a, NativeExtended b, SoftExtended sa, SoftExtended sb) {
    const NativeExtended in[2] = {a, b};
    check("sum", a + b, sa + sb, in);
    check("difference", a - b, sa - sb, in);
    check("product", a * b, sa * sb, in);
    check("quotient", a / b, sa / sb, in);
    check("floor", floor(a), floor(sa), in);
    check("ceil", ceil(a), ceil(sa), in);
    check_bool("==", a == b, sa == sb);
    check_bool("<", a < b, sa < sb);
    check_bool("<=", a <= b, sa <= sb);
    check_bool(">", a > b, sa > sb);
    check_bool(">=", a >= b, sa >= sb);
    check_double(a, sa);
    check_double(a + b, sa + sb);
    check_double(a * b, sa * sb);
    check_double(a / b, sa / sb);
  }

  // The pair of doubles, then pairs of their sums, products and quotients,
  // which have significands no double has.
  void compare(double a, double b) {
    const NativeExtended na{a}, nb{b};
    const SoftExtended sa{a}, sb{b};
    compare_pair(na, nb, sa, sb);
    compare_pair(na * nb, na / nb, sa * sb, sa / sb);
    compare_pair(na * nb, na, sa * sb, sa);
    compare_pair(na + nb, na * nb, sa + sb, sa * sb);
    compare_pair(nb / na, na - nb, sb / sa, sa - sb);
  }
};

TEST(extended, software_form_matches_x87_on_the_edge_cases) {
  struct Row {
    const char* name;
    double a, b;
  };
  const Row rows[] = {
      {"tie below an even significand", 1.0, 0x1p-64},
      {"tie above an odd significand", 1.0 + 0x1p-52, 0x1p-64 + 0x1p-116},
      {"product on a tie", 1.0 + 0x1p-32, 1.0 + 0x1p-32},
      {"product on a tie, odd", 1.0 + 0x1p-32, 1.0 + 0x3p-32},
      {"carry out of the significand", 2.0, -0x1p-65},
      {"carry from all ones", 0x1.fffffffffffffp0, 0x1.fffffffffffp-53},
      {"quotient on a power of two", 0x1p-1074, 0x1p1023},
      {"difference to a power of two", 0x1p60, -0x1p-4},
      {"one ninth", 1.0, 9.0},
      {"cancellation", 0.1, -0.1},
      {"near cancellation", 0.1, -0.1 + 0x1p-56},
      {"zeros", 0.0, 0.0},
      {"signed zeros", -0.0, 0.0},
      {"negative zeros", -0.0, -0.0},
      {"negatives", -3.0, -7.25},
      {"mixed signs", -1e-300, 2.5e300},
      {"largest doubles", DBL_MAX, DBL_MAX},
      {"largest and smallest", DBL_MAX, TINY},
      {"smallest doubles", TINY, -TINY},
      {"smallest normal", DBL_MIN, 0.5},
      {"infinities", INF, -INF},
      {"infinity and zero", INF, 0.0},
      {"NaN", NAN_VALUE, 1.0},
      {"the default view's scales", 20.0 / 639, 479 / 15.0},
      {"a view of width 1e-9", 1e-9 / 639, 7.5},
      {"a view of width 1e9", 1e9 / 639, -1e9},
      // The sum's alignment of the smaller operand at 0, 1, 63, 64, 65 and
      // beyond 128 places, and cancellations leaving fewer than 64 bits.
      {"one place apart", 1.5, 0.75 + 0x1p-52},
      {"63 places apart", 1.0 + 0x1p-52, 0x1.fffffffffffffp-63},
      {"64 places apart", 1.0 + 0x1p-52, 0x1.fffffffffffffp-64},
      {"65 places apart", 1.0, 0x1.0000000000001p-65},
      {"far apart", 1.0, 0x1.0000000000001p-200},
      {"cancellation to one bit", 1.0 + 0x1p-52, -1.0},
      {"cancellation one place apart", 1.0, -0x1.fffffffffffffp-1},
      {"quotient of all ones", 0x1.fffffffffffffp0, 0x1.0000000000001p0},
      {"over a power of two", 0x1.fffffffffffffp0, 0x1p-1000},
  };
  Comparison comparison;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    comparison.compare(row.a, row.b);
    comparison.compare(row.b, row.a);
    comparison.compare(-row.a, row.b);
  }
  // Squares of squares out of the exponent range, at both ends; from a power
  // of two, quotients by powers of two out of it too.
  for (const double start : {1e300, -1e-300, 0x1p-1000}) {
    NativeExtended n{start};
    SoftExtended s{start};
    for (int k = 0; k < 6; ++k, n = n * n, s = s * s) {
      SCOPED_TRACE(k);
      comparison.compare_pair(n, n * n, s, s * s);
    }
  }
  const int whole[] = {0, 1, -1, 639, 479, 2147483647, -2147483647 - 1};
  for (const int i : whole) {
    SCOPED_TRACE(i);
    comparison.check_double(NativeExtended{i}, SoftExtended{i});
    comparison.compare_pair(NativeExtended{i}, NativeExtended{0.1}, SoftExtended{i}, SoftExtended{0.1});
  }
  EXPECT_EQ(comparison.failures, 0);
}

// One double of any magnitude and sign (now and then inf or NaN), one of the
// magnitudes views use, or one a few last places from the other operand.
double random_operand(std::mt19937_64& random, double other) {
  const uint64_t bits = random();
  switch (bits % 4) {
    case 0:
    case 1: {
      double d;
      const uint64_t any = random();
      std::memcpy(&d, &any, sizeof d);
      return d;
    }
    case 2: return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random), static_cast<int>(bits >> 58) - 32);
    default: {
      uint64_t near;
      std::memcpy(&near, &other, sizeof near);
      near += (random() % 64) - 32;
      double d;
      std::memcpy(&d, &near, sizeof d);
      return (bits >> 8) % 2 == 0 ? d : -d;
    }
  }
}

TEST(extended, software_form_matches_x87_on_a_random_sweep) {
  std::mt19937_64 random(20240611);
  Comparison comparison;
  for (int i = 0; i < 200000 && comparison.failures == 0; ++i) {
    const double a = random_operand(random, 1.0);
    const double b = random_operand(random, a);
    comparison.compare(a, b);
    // Ties and carries by construction: operands with 32-bit significands,
    // whose products fill the 64 bits exactly or by one bit more.
    const double c = std::ldexp(static_cast<double>(random() >> 32 | 1), static_cast<int>(random() % 64) - 32);
    const double d = std::ldexp(static_cast<double>(random() >> 31 | 1), static_cast<int>(random() % 64) - 32);
    comparison.compare(c, d);
  }
  EXPECT_EQ(comparison.failures, 0);
  RecordProperty("operations", std::to_string(comparison.operations));
}

#endif

}  // namespace
