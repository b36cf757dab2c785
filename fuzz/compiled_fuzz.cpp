// Compiles arbitrary text and runs it at an arbitrary x beside the text
// evaluator; any difference in success or in the value's bits (any NaN
// matching any NaN) is a failure.
// Input: 8 bytes of x, then the text (an expression line, up to its first NUL).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "expr/compiled.h"
#include "expr/eval.h"

namespace {

constexpr size_t HEADER_SIZE = 8;
constexpr size_t MOST_TEXT = 4096;

std::vector<Instruction> pool;

// The same bits, or both a NaN: which operand's NaN an addition or a
// multiplication passes on is the C++ compiler's choice, in either evaluator.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  double x;
  std::memcpy(&x, data, sizeof x);
  std::string text(reinterpret_cast<const char*>(data + HEADER_SIZE), std::min(size - HEADER_SIZE, MOST_TEXT));
  text.resize(std::strlen(text.c_str()));
  pool.clear();
  const CompileResult compiled = compile_expression(text.c_str(), pool);
  if (!compiled.fits) return 0;
  set_variable_x(x);
  const EvalResult want = eval_range(text.c_str(), 0, static_cast<int16_t>(text.size()));
  for (const double at : {x, 0.5, -2.0}) {
    set_variable_x(at);
    const EvalResult reference = at == x ? want : eval_range(text.c_str(), 0, static_cast<int16_t>(text.size()));
    const CompiledValue got = run_compiled(compiled.expression, pool.data(), at);
    if (got.ok != (reference.status == EVAL_OK)) std::abort();
    if (got.ok && !same_bits(got.value, reference.value)) std::abort();
  }
  return 0;
}
