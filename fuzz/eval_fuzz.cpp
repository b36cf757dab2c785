// Feeds arbitrary bytes to the evaluator with arbitrary first and last, and
// checks every in-range result against the literal scan-first evaluator.
// Input: 2 bytes first, 2 bytes last, 1 byte choosing x, then the text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/eval_reference.h"
#include "expr/eval.h"
#include "expr/number.h"

namespace {

constexpr size_t HEADER_SIZE = 5;
constexpr double XS[] = {0, 1, -1, 2.5, -8, 1e300, -0.0, NAN};

int16_t read_int16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// The reference reads only inside the text for a first up to the terminator.
void check_against_reference(const char* text, int16_t first, int16_t last, EvalResult got) {
  const size_t length = std::strlen(text);
  if (first < 0 || static_cast<size_t>(first) > length || first > last) return;
  const reference::Result want = reference::eval_range(text, first, last);
  if (got.status != want.status) std::abort();
  if (want.status == EVAL_OK && (got.end != want.end || !same_double(got.value, want.value))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  const int16_t first = read_int16(data);
  const int16_t last = read_int16(data + 2);
  const double x = XS[data[4] % (sizeof XS / sizeof XS[0])];
  const std::string text(reinterpret_cast<const char*>(data + HEADER_SIZE), size - HEADER_SIZE);
  set_variable_x(x);
  reference::bound_x = x;
  const EvalResult got = eval_range(text.c_str(), first, last);
  check_against_reference(text.c_str(), first, last, got);
  scan_number(text.c_str(), first);
  scan_name(text.c_str(), first);
  return 0;
}
