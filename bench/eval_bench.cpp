// Times eval_range on the kind of expressions a definition file holds, each
// over a sweep of 640 values of x, against muparser parsing and evaluating
// the same text per sample; prints the speed ratios and their geometric mean.
// Beside them, the compiled form of each expression against muparser's own
// compiled form (SetExpr once, Eval per sample), which it should beat on each.
// With --callgrind it instead runs the compiled 250-character expression's
// sweep once, for scripts/count_instructions.sh to count instructions per
// character.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "expr/compiled.h"
#include "expr/eval.h"

namespace {

struct Expression {
  const char* label;
  const char* text;      // in the expression language
  const char* muparser;  // the same formula in muparser's spelling
};

constexpr const char* LONG_EXPRESSION =
    "sqrt(fabs(sin(x)*cos(x/2)+1))*(1+x*(0.5-x*(0.25+x*(0.125-x/16))))-log(1+fabs(tan(x/7)))/"
    "(2+floor(x/3)^2)+exp(x/-10)*(((x-1)*(x+1))/(x^2+4))+log10(2+fabs(x))*((1.5+x)/(3+(x/2)^2))-"
    "(x-0.75)*2.5e-1+cos(x*(0.5+sin(x/(3+fabs(x)))))*sqrt(x*x+1)/(1+(x/4)^2)";

// A minus sign in operand position must begin a number, so exp(-x/5) is
// written exp(x/-5), the same value.
const Expression EXPRESSIONS[] = {
    {"square", "x^2", "x^2"},
    {"damped_sine", "sin(x)*exp(x/-5)", "sin(x)*exp(x/-5)"},
    {"cubic", "3*x^3-2*x^2+x-7", "3*x^3-2*x^2+x-7"},
    {"roots_and_logs", "sqrt(fabs(x))+log(x^2+1)", "sqrt(abs(x))+log(x^2+1)"},
    {"parentheses", "((((x))))", "((((x))))"},
    {"floor_log10_cos", "floor(x)+log10(fabs(x)+1)*cos(x)", "floor(x)+log10(abs(x)+1)*cos(x)"},
    {"tangent_ratio", "tan(x/3)/(1+x*x)-0.5*x", "tan(x/3)/(1+x*x)-0.5*x"},
    {"long_literals", "0.3183098861837907*x+2.718281828459045", "0.3183098861837907*x+2.718281828459045"},
    {"nested_250", LONG_EXPRESSION, nullptr},
};
constexpr int EXPRESSION_COUNT = sizeof EXPRESSIONS / sizeof EXPRESSIONS[0];
constexpr int SAMPLES = 640;

std::string muparser_text(const Expression& expression) {
  if (expression.muparser) return expression.muparser;
  std::string text = expression.text;
  for (size_t at = text.find("fabs("); at != std::string::npos; at = text.find("fabs(", at)) text.replace(at, 4, "abs");
  return text;
}

// The sweep of a default view: x from -10 to 10 in screen columns.
std::vector<double> sweep() {
  std::vector<double> xs;
  for (int column = 0; column < SAMPLES; ++column) xs.push_back(-10.0 + column * (20.0 / SAMPLES));
  return xs;
}

double muparser_floor(double value) { return std::floor(value); }

void setup_muparser(mu::Parser& parser, double* x) {
  parser.DefineVar("x", x);
  parser.DefineFun("floor", muparser_floor);
}

void evaluate_sweep(const char* text, int16_t last, const std::vector<double>& xs) {
  for (double x : xs) {
    set_variable_x(x);
    benchmark::DoNotOptimize(eval_range(text, 0, last).value);
  }
}

void BM_curvplot(benchmark::State& state, const Expression& expression) {
  const std::vector<double> xs = sweep();
  const int16_t last = static_cast<int16_t>(std::strlen(expression.text));
  for (auto _ : state) evaluate_sweep(expression.text, last, xs);
  state.SetItemsProcessed(state.iterations() * SAMPLES);
}

void BM_muparser(benchmark::State& state, const Expression& expression) {
  const std::vector<double> xs = sweep();
  const std::string text = muparser_text(expression);
  double x = 0;
  mu::Parser parser;
  setup_muparser(parser, &x);
  for (auto _ : state) {
    for (double sample : xs) {
      x = sample;
      parser.SetExpr(text);
      benchmark::DoNotOptimize(parser.Eval());
    }
  }
  state.SetItemsProcessed(state.iterations() * SAMPLES);
}

void BM_compiled(benchmark::State& state, const Expression& expression) {
  const std::vector<double> xs = sweep();
  std::vector<Instruction> pool;
  const CompiledExpression compiled = compile_expression(expression.text, pool).expression;
  for (auto _ : state)
    for (double x : xs) benchmark::DoNotOptimize(run_compiled(compiled, pool.data(), x).value);
  state.SetItemsProcessed(state.iterations() * SAMPLES);
}

void BM_muparser_compiled(benchmark::State& state, const Expression& expression) {
  const std::vector<double> xs = sweep();
  double x = 0;
  mu::Parser parser;
  setup_muparser(parser, &x);
  parser.SetExpr(muparser_text(expression));
  for (auto _ : state) {
    for (double sample : xs) {
      x = sample;
      benchmark::DoNotOptimize(parser.Eval());
    }
  }
  state.SetItemsProcessed(state.iterations() * SAMPLES);
}

// Checks that both engines evaluate every sample of every expression and
// agree on its value, so that no timing is of an error path.
bool engines_agree() {
  bool agree = true;
  double x = 0;
  mu::Parser parser;
  setup_muparser(parser, &x);
  for (const Expression& expression : EXPRESSIONS) {
    parser.SetExpr(muparser_text(expression));
    for (double sample : sweep()) {
      x = sample;
      set_variable_x(sample);
      const EvalResult ours = eval_range(expression.text, 0, static_cast<int16_t>(std::strlen(expression.text)));
      const double theirs = parser.Eval();
      if (ours.status != EVAL_OK || std::fabs(ours.value - theirs) > 1e-9 * (1 + std::fabs(theirs))) {
        std::printf("%s at x = %g: %d %.17g, muparser %.17g\n", expression.label, sample, ours.status, ours.value,
                    theirs);
        agree = false;
        break;
      }
    }
  }
  return agree;
}

// Remembers each run's CPU time per iteration next to the console output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        seconds[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
};

void print_compiled_ratios(const RatioReporter& reporter) {
  std::printf("\n%-18s %14s %14s %10s\n", "compiled", "curvplot ns", "muparser ns", "ratio");
  for (const Expression& expression : EXPRESSIONS) {
    const auto ours = reporter.seconds.find(std::string("compiled/") + expression.label);
    const auto theirs = reporter.seconds.find(std::string("muparser_compiled/") + expression.label);
    if (ours == reporter.seconds.end() || theirs == reporter.seconds.end()) continue;
    std::printf("%-18s %14.2f %14.2f %10.2f%s\n", expression.label, ours->second / SAMPLES * 1e9,
                theirs->second / SAMPLES * 1e9, theirs->second / ours->second,
                ours->second < theirs->second ? "" : "  (not faster)");
  }
}

void print_ratios(const RatioReporter& reporter) {
  std::printf("\n%-18s %14s %14s %10s\n", "expression", "curvplot ns", "muparser ns", "ratio");
  double log_sum = 0;
  int count = 0;
  for (const Expression& expression : EXPRESSIONS) {
    const auto ours = reporter.seconds.find(std::string("curvplot/") + expression.label);
    const auto theirs = reporter.seconds.find(std::string("muparser/") + expression.label);
    if (ours == reporter.seconds.end() || theirs == reporter.seconds.end()) continue;
    const double ratio = theirs->second / ours->second;
    std::printf("%-18s %14.1f %14.1f %10.1f\n", expression.label, ours->second / SAMPLES * 1e9,
                theirs->second / SAMPLES * 1e9, ratio);
    log_sum += std::log(ratio);
    ++count;
  }
  if (count > 0) std::printf("%-18s %40.1f\n", "geometric mean", std::exp(log_sum / count));
}

// The measured region for callgrind: one sweep of the compiled 250-character
// expression, which a redraw's samples run.
__attribute__((noinline)) void callgrind_sweep(const CompiledExpression& compiled, const Instruction* pool,
                                               const std::vector<double>& xs) {
  for (double x : xs) benchmark::DoNotOptimize(run_compiled(compiled, pool, x).value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--callgrind") == 0) {
    const std::vector<double> xs = sweep();
    std::vector<Instruction> pool;
    const CompiledExpression compiled = compile_expression(LONG_EXPRESSION, pool).expression;
    callgrind_sweep(compiled, pool.data(), xs);
    std::printf("characters %zu samples %d\n", std::strlen(LONG_EXPRESSION), SAMPLES);
    return 0;
  }
  if (!engines_agree()) return 1;
  for (const Expression& expression : EXPRESSIONS) {
    benchmark::RegisterBenchmark((std::string("curvplot/") + expression.label).c_str(), BM_curvplot, expression);
    benchmark::RegisterBenchmark((std::string("muparser/") + expression.label).c_str(), BM_muparser, expression);
    benchmark::RegisterBenchmark((std::string("compiled/") + expression.label).c_str(), BM_compiled, expression);
    benchmark::RegisterBenchmark((std::string("muparser_compiled/") + expression.label).c_str(), BM_muparser_compiled,
                                 expression);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter);
  print_compiled_ratios(reporter);
  benchmark::Shutdown();
  return 0;
}
