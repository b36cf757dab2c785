// The expression compiler: the walker with actions that build a tree of the
// operations the evaluator would apply, folding the parts without x by the
// same operations; then the tree written out as a program for an accumulator
// machine, which computes with those operations again.
//
// Which text parses, and where it fails to, never depends on the values met on
// the way, so a syntax or name error anywhere makes the expression fail at
// every x. The order of the operations may differ from the evaluator's only
// between operations that do not depend on each other.
#include "expr/compiled.h"

#include <bit>
#include <cmath>

#include "expr/eval.h"
#include "expr/functions.h"
#include "expr/operations.h"
#include "expr/walker.h"

namespace {

// ORDER OPERATOR FORMS: each binary operator has eight forms, in this order:
// both operands from the machine (the left below the accumulator); with the
// other operand in the accumulator, the right operand x, the right operand a
// constant, the left operand x, the left operand a constant; and three that
// load a new value (pushing the accumulator) made of two leaves: x op
// constant, constant op x, x op x.
enum InstructionCode : uint8_t {
  NO_CODE,  // no instruction's: what the choosers of a fused form return when none fits
  LOAD_X,
  LOAD_CONSTANT,
  ADD,
  ADD_X,
  ADD_CONSTANT,
  X_ADD,
  CONSTANT_ADD,
  LOAD_X_ADD_CONSTANT,
  LOAD_CONSTANT_ADD_X,
  LOAD_X_ADD_X,
  SUBTRACT,
  SUBTRACT_X,
  SUBTRACT_CONSTANT,
  X_SUBTRACT,
  CONSTANT_SUBTRACT,
  LOAD_X_SUBTRACT_CONSTANT,
  LOAD_CONSTANT_SUBTRACT_X,
  LOAD_X_SUBTRACT_X,
  MULTIPLY,
  MULTIPLY_X,
  MULTIPLY_CONSTANT,
  X_MULTIPLY,
  CONSTANT_MULTIPLY,
  LOAD_X_MULTIPLY_CONSTANT,
  LOAD_CONSTANT_MULTIPLY_X,
  LOAD_X_MULTIPLY_X,
  DIVIDE,
  DIVIDE_X,
  DIVIDE_CONSTANT,
  X_DIVIDE,
  CONSTANT_DIVIDE,
  LOAD_X_DIVIDE_CONSTANT,
  LOAD_CONSTANT_DIVIDE_X,
  LOAD_X_DIVIDE_X,
  POWER,
  POWER_X,
  POWER_CONSTANT,
  X_POWER,
  CONSTANT_POWER,
  LOAD_X_POWER_CONSTANT,
  LOAD_CONSTANT_POWER_X,
  LOAD_X_POWER_X,
  // The powers 2 and 3 of the accumulator or of x: the C library's pow,
  // answered without calling it where its result is provably the rounded
  // product (see settled_power).
  SQUARE,
  CUBE,
  LOAD_X_SQUARE,
  LOAD_X_CUBE,
  // Loads of a straight line in x: x times a constant, or a constant times
  // x, then the second constant added or subtracted.
  LOAD_X_MULTIPLY_ADD,
  LOAD_CONSTANT_MULTIPLY_X_ADD,
  LOAD_X_MULTIPLY_SUBTRACT,
  LOAD_CONSTANT_MULTIPLY_X_SUBTRACT,
  // The built-in functions applied to the accumulator, one code a table
  // position from here on: FUNCTIONS + SIN, FUNCTIONS + COS, ...
  FUNCTIONS,
  LAST_CODE = FUNCTIONS + FUNCTION_COUNT - 1,
};
constexpr int FORMS = 8;

// The instruction that applies the table's function at `position`.
constexpr uint8_t function_code(int position) { return static_cast<uint8_t>(FUNCTIONS + position); }
constexpr int CODE_MASK = 63;
static_assert(LAST_CODE <= CODE_MASK);
static_assert(SUBTRACT == ADD + FORMS && MULTIPLY == SUBTRACT + FORMS && DIVIDE == MULTIPLY + FORMS &&
              POWER == DIVIDE + FORMS && SQUARE == POWER + FORMS);

enum class NodeKind : uint8_t { CONSTANT, X, BINARY, CALL };

struct Node {
  NodeKind kind;
  char op;           // for BINARY: + - * / ^
  uint8_t function;  // for CALL: the table position
  int left, right;   // children; CALL uses left
  double value;      // for CONSTANT
};

constexpr int FAILED = -1;

// The compiler's scratch tree, kept across compilations so that a file of many
// pieces does not allocate one per line.
struct Compiler {
  std::vector<Node> nodes;
};
Compiler compiler;

int add_node(const Node& node) {
  compiler.nodes.push_back(node);
  return static_cast<int>(compiler.nodes.size()) - 1;
}

int constant_node(double value) { return add_node({NodeKind::CONSTANT, 0, 0, 0, 0, value}); }

// op applied to two nodes; two constants fold into one by the shared
// operation, and a fold that fails makes the whole expression fail.
int binary_node(char op, int left, int right) {
  const Node l = compiler.nodes[left], r = compiler.nodes[right];
  if (l.kind == NodeKind::CONSTANT && r.kind == NodeKind::CONSTANT) {
    const OpResult folded = operate(op, l.value, r.value);
    return folded.failed ? FAILED : constant_node(folded.value);
  }
  return add_node({NodeKind::BINARY, op, 0, left, right, 0});
}

int call_node(int position, int argument) {
  const Node a = compiler.nodes[argument];
  if (a.kind == NodeKind::CONSTANT) {
    const OpResult folded = function_value(position, a.value);
    return folded.failed ? FAILED : constant_node(folded.value);
  }
  return add_node({NodeKind::CALL, 0, static_cast<uint8_t>(position), argument, 0, 0});
}

// The walker's actions that build the tree: a value is a node's index.
struct TreeActions {
  using Value = int;
  int number(double value) { return constant_node(value); }
  int variable() { return add_node({NodeKind::X, 0, 0, 0, 0, 0}); }
  bool binary(char op, int left, int& right, int) {
    right = binary_node(op, left, right);
    return right != FAILED;
  }
  bool call(int function, int& argument, int) {
    argument = call_node(function, argument);
    return argument != FAILED;
  }
  void fault(int, int, int) {}
};

// The first of an operator's eight forms.
uint8_t operator_base(char op) {
  switch (op) {
    case '+': return ADD;
    case '-': return SUBTRACT;
    case '*': return MULTIPLY;
    case '/': return DIVIDE;
    default: return POWER;
  }
}

bool is_leaf(const Node& node) { return node.kind == NodeKind::CONSTANT || node.kind == NodeKind::X; }

// The single instruction for a power whose exponent is the constant 2 or 3,
// of x (`of_x`) or of the accumulator; NO_CODE for any other power. A power of
// either never fails, whatever its base.
uint8_t small_power_code(const Node& right, bool of_x) {
  if (right.kind != NodeKind::CONSTANT) return NO_CODE;
  if (right.value == 2) return of_x ? LOAD_X_SQUARE : SQUARE;
  if (right.value == 3) return of_x ? LOAD_X_CUBE : CUBE;
  return NO_CODE;
}

// The single load for (x * c1) op c2 or (c1 * x) op c2, op + or -; NO_CODE
// (no instruction) for any other node.
uint8_t line_code(char op, const Node& left, const Node& right) {
  if ((op != '+' && op != '-') || right.kind != NodeKind::CONSTANT) return NO_CODE;
  if (left.kind != NodeKind::BINARY || left.op != '*') return NO_CODE;
  const NodeKind l = compiler.nodes[left.left].kind, r = compiler.nodes[left.right].kind;
  const bool add = op == '+';
  if (l == NodeKind::X && r == NodeKind::CONSTANT) return add ? LOAD_X_MULTIPLY_ADD : LOAD_X_MULTIPLY_SUBTRACT;
  if (l == NodeKind::CONSTANT && r == NodeKind::X)
    return add ? LOAD_CONSTANT_MULTIPLY_X_ADD : LOAD_CONSTANT_MULTIPLY_X_SUBTRACT;
  return NO_CODE;
}

// Writes the program of a binary node whose operands are both leaves, not
// both constants (those are folded): one instruction that loads its value.
void emit_leaf_pair(uint8_t base, const Node& left, const Node& right, std::vector<Instruction>& pool) {
  if (left.kind == NodeKind::X && right.kind == NodeKind::X) pool.push_back({static_cast<uint8_t>(base + 7), 0, 0});
  else if (left.kind == NodeKind::X) pool.push_back({static_cast<uint8_t>(base + 5), right.value, 0});
  else pool.push_back({static_cast<uint8_t>(base + 6), left.value, 0});
}

// Writes the program of a node; `depth` is what it keeps below the
// accumulator at the point it starts, and `most` the deepest seen.
void emit(int index, int depth, int& most, std::vector<Instruction>& pool) {
  const Node& node = compiler.nodes[index];
  if (depth > most) most = depth;
  switch (node.kind) {
    case NodeKind::X: pool.push_back({LOAD_X, 0, 0}); return;
    case NodeKind::CONSTANT: pool.push_back({LOAD_CONSTANT, node.value, 0}); return;
    case NodeKind::CALL:
      emit(node.left, depth, most, pool);
      pool.push_back({function_code(node.function), 0, 0});
      return;
    case NodeKind::BINARY: break;
  }
  const Node left = compiler.nodes[node.left], right = compiler.nodes[node.right];
  const uint8_t base = operator_base(node.op);
  const uint8_t power = node.op == '^' ? small_power_code(right, left.kind == NodeKind::X) : uint8_t{NO_CODE};
  if (power != NO_CODE) {
    if (left.kind != NodeKind::X) emit(node.left, depth, most, pool);
    pool.push_back({power, right.value, 0});
  } else if (const uint8_t line = line_code(node.op, left, right); line != NO_CODE) {
    const double factor = compiler.nodes[left.left].kind == NodeKind::CONSTANT ? compiler.nodes[left.left].value
                                                                               : compiler.nodes[left.right].value;
    pool.push_back({line, factor, right.value});
  } else if (is_leaf(left) && is_leaf(right)) {
    emit_leaf_pair(base, left, right, pool);
  } else if (is_leaf(right)) {
    emit(node.left, depth, most, pool);
    const bool x = right.kind == NodeKind::X;
    pool.push_back({static_cast<uint8_t>(base + (x ? 1 : 2)), right.value, 0});
  } else if (is_leaf(left)) {
    emit(node.right, depth, most, pool);
    const bool x = left.kind == NodeKind::X;
    pool.push_back({static_cast<uint8_t>(base + (x ? 3 : 4)), left.value, 0});
  } else {
    emit(node.left, depth, most, pool);
    emit(node.right, depth + 1, most, pool);
    pool.push_back({base, 0, 0});
  }
}

// op applied to left and right by the shared operation, into `value`; false
// when it fails.
inline bool combine(char op, double left, double right, double& value) {
  const OpResult result = operate(op, left, right);
  value = result.value;
  return !result.failed;
}

// The function at `position` applied to the accumulator by the shared
// operation; false when it fails.
inline bool apply(int position, double& a) {
  const OpResult result = function_value(position, a);
  a = result.value;
  return !result.failed;
}

// A double in two halves of at most 26 significant bits (Veltkamp's split),
// whose products with each other are exact.
struct Halves {
  double high, low;
};
inline Halves split(double v) {
  const double t = 134217729.0 * v;  // 2^27 + 1
  const double high = t - (t - v);
  return {high, v - high};
}

// a * b - p exactly, for p the rounded product a * b (Dekker's product),
// when no step overflows or underflows.
inline double product_error(Halves a, Halves b, double p) {
  return ((a.high * b.high - p) + a.high * b.low + a.low * b.high) + a.low * b.low;
}

constexpr uint64_t SIGNIFICAND_BITS = (uint64_t{1} << 52) - 1;
constexpr int EXPONENT_BIAS = 1023;
constexpr int EXPONENT_MARGIN = 900;

// Whether `rounded` is the one double the C library's pow can return for a
// power whose exact value is rounded + error, |error| known to within 2^-50
// of rounded's ulp: rounded lies well inside the normal range (which also
// kept every step before exact), is not a power of two, and |error| is at
// most 3/8 of its ulp. The exact value then lies in rounded's binade, both
// neighbours of rounded are more than 0.62 ulp from it, and glibc's pow is
// documented to err by at most 0.54 ulp, so it returns rounded.
inline bool settled_power(double rounded, double error) {
  const uint64_t bits = std::bit_cast<uint64_t>(rounded);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
  if (exponent < EXPONENT_BIAS - EXPONENT_MARGIN || exponent > EXPONENT_BIAS + EXPONENT_MARGIN) return false;
  if ((bits & SIGNIFICAND_BITS) == 0) return false;
  const double ulp = std::bit_cast<double>(static_cast<uint64_t>(exponent - 52) << 52);
  return std::fabs(error) <= 0.375 * ulp;
}

// What this process's C library is found to do on the few inputs the
// documented error bound of pow leaves open: zeros and powers of two, whose
// powers 2 and 3 are powers of two (or zeros) themselves, with a neighbour
// only half an ulp below. Checked once, on every such input the fast path
// takes, before the first program is compiled.
struct PowerFacts {
  bool exact_on_powers_of_two = false;
};
PowerFacts power_facts;

constexpr int SQUARE_LIMIT = EXPONENT_MARGIN / 2;  // of the exponent of a base the fast path squares
constexpr int CUBE_LIMIT = EXPONENT_MARGIN / 3;

// Whether pow(v, 2) and, within CUBE_LIMIT, pow(v, 3) equal the products for
// every v = +-0 and +-2^k, |k| up to SQUARE_LIMIT. The exponents are read
// through a volatile so that the C++ compiler cannot replace pow by products.
bool pow_exact_on_powers_of_two() {
  volatile double exponents[2] = {2, 3};
  const double two = exponents[0], three = exponents[1];
  for (int k = -SQUARE_LIMIT - 1; k <= SQUARE_LIMIT; ++k) {
    for (const double sign : {1.0, -1.0}) {
      const double v = k < -SQUARE_LIMIT ? sign * 0.0 : sign * std::ldexp(1.0, k);
      if (std::bit_cast<uint64_t>(std::pow(v, two)) != std::bit_cast<uint64_t>(v * v)) return false;
      const bool cubed = k < -SQUARE_LIMIT || (k >= -CUBE_LIMIT && k <= CUBE_LIMIT);
      if (cubed && std::bit_cast<uint64_t>(std::pow(v, three)) != std::bit_cast<uint64_t>(v * v * v)) return false;
    }
  }
  return true;
}

// Whether v is a short number whose powers up to `most` are exact doubles
// that pow must return: its significand has no more than 53 / most bits and
// its exponent lies within +-`limit`, and it is no power of two (so that
// neither is any of its powers, both neighbours of each lying a whole ulp
// away) unless pow was found exact on those; likewise for a zero. Values on a
// grid of short steps, such as most views sweep, are short.
inline bool short_significand(double v, int most, int limit) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - EXPONENT_BIAS;
  if ((bits & SIGNIFICAND_BITS) == 0)
    return power_facts.exact_on_powers_of_two && (v == 0 || (exponent >= -limit && exponent <= limit));
  const int unused = 53 - 53 / most;  // trailing stored bits that must be zero
  return exponent >= -limit && exponent <= limit && (bits & ((uint64_t{1} << unused) - 1)) == 0;
}

// pow(v, two), `two` being 2: the rounded v * v where that is provably pow's
// result. The exponent comes from the program, not from a literal here, so
// that the C++ compiler cannot turn the call of pow into a product.
inline double square(double v, double two) {
  const double p = v * v;
  if (short_significand(v, 2, SQUARE_LIMIT)) return p;
  const Halves h = split(v);
  if (settled_power(p, product_error(h, h, p))) return p;
  return std::pow(v, two);
}

// pow(v, 3): v^3 = q + f + v * e, with v * v = p + e and v * p = q + f
// exactly; the error of computing f + v * e in doubles is below 2^-51 of q's
// ulp. The rounded q where that is provably pow's result; `three` is 3.
inline double cube(double v, double three) {
  const double p = v * v;
  if (short_significand(v, 3, CUBE_LIMIT)) return v * p;
  const Halves h = split(v);
  const double e = product_error(h, h, p);
  const double q = v * p;
  const double f = product_error(h, split(p), q);
  if (settled_power(q, f + v * e)) return q;
  return std::pow(v, three);
}

// The value a load gives at x, into `a`; false when it fails. Every program
// begins with one.
[[gnu::always_inline]] inline bool load_value(const Instruction& step, double x, double& a) {
  const double c = step.constant;
  switch (step.code) {
    case LOAD_X: a = x; return true;
    case LOAD_CONSTANT: a = c; return true;
    case LOAD_X_ADD_CONSTANT: return combine('+', x, c, a);
    case LOAD_CONSTANT_ADD_X: return combine('+', c, x, a);
    case LOAD_X_ADD_X: return combine('+', x, x, a);
    case LOAD_X_SUBTRACT_CONSTANT: return combine('-', x, c, a);
    case LOAD_CONSTANT_SUBTRACT_X: return combine('-', c, x, a);
    case LOAD_X_SUBTRACT_X: return combine('-', x, x, a);
    case LOAD_X_MULTIPLY_CONSTANT: return combine('*', x, c, a);
    case LOAD_CONSTANT_MULTIPLY_X: return combine('*', c, x, a);
    case LOAD_X_MULTIPLY_X: return combine('*', x, x, a);
    case LOAD_X_DIVIDE_CONSTANT: return combine('/', x, c, a);
    case LOAD_CONSTANT_DIVIDE_X: return combine('/', c, x, a);
    case LOAD_X_DIVIDE_X: return combine('/', x, x, a);
    case LOAD_X_POWER_CONSTANT: return combine('^', x, c, a);
    case LOAD_CONSTANT_POWER_X: return combine('^', c, x, a);
    case LOAD_X_POWER_X: return combine('^', x, x, a);
    case LOAD_X_SQUARE: a = square(x, c); return true;
    case LOAD_X_CUBE: a = cube(x, c); return true;
    // Two roundings, the product's and the sum's, as the evaluator makes them.
    case LOAD_X_MULTIPLY_ADD: return combine('*', x, c, a) && combine('+', a, step.second, a);
    case LOAD_CONSTANT_MULTIPLY_X_ADD: return combine('*', c, x, a) && combine('+', a, step.second, a);
    case LOAD_X_MULTIPLY_SUBTRACT: return combine('*', x, c, a) && combine('-', a, step.second, a);
    case LOAD_CONSTANT_MULTIPLY_X_SUBTRACT: return combine('*', c, x, a) && combine('-', a, step.second, a);
    default: return false;
  }
}

// The steps after a program's first, from `step` to `end`, with `a` the
// first's value.
[[gnu::noinline]] CompiledValue run_steps(const Instruction* step, const Instruction* const end, double x, double a) {
  double stack[COMPILED_STACK_CAPACITY + 1];
  int top = 0;
  for (; step != end; ++step) {
    const double c = step->constant;
    // Masked to the codes' range, so that the jump needs no bounds check.
    switch (step->code & CODE_MASK) {
      // The loads are named here as well as in load_value so that a step is
      // one jump: taken through the default case, as a second switch, they
      // cost about an eighth of the machine's time.
      case LOAD_X:
      case LOAD_CONSTANT:
      case LOAD_X_ADD_CONSTANT:
      case LOAD_CONSTANT_ADD_X:
      case LOAD_X_ADD_X:
      case LOAD_X_SUBTRACT_CONSTANT:
      case LOAD_CONSTANT_SUBTRACT_X:
      case LOAD_X_SUBTRACT_X:
      case LOAD_X_MULTIPLY_CONSTANT:
      case LOAD_CONSTANT_MULTIPLY_X:
      case LOAD_X_MULTIPLY_X:
      case LOAD_X_DIVIDE_CONSTANT:
      case LOAD_CONSTANT_DIVIDE_X:
      case LOAD_X_DIVIDE_X:
      case LOAD_X_POWER_CONSTANT:
      case LOAD_CONSTANT_POWER_X:
      case LOAD_X_POWER_X:
      case LOAD_X_SQUARE:
      case LOAD_X_CUBE:
      case LOAD_X_MULTIPLY_ADD:
      case LOAD_CONSTANT_MULTIPLY_X_ADD:
      case LOAD_X_MULTIPLY_SUBTRACT:
      case LOAD_CONSTANT_MULTIPLY_X_SUBTRACT:
        stack[top++] = a;
        if (!load_value(*step, x, a)) return {false, 0};
        break;
      // + - * never fail: their value is taken as it is.
      case ADD: a = operate('+', stack[--top], a).value; break;
      case ADD_X: a = operate('+', a, x).value; break;
      case ADD_CONSTANT: a = operate('+', a, c).value; break;
      case X_ADD: a = operate('+', x, a).value; break;
      case CONSTANT_ADD: a = operate('+', c, a).value; break;
      case SUBTRACT: a = operate('-', stack[--top], a).value; break;
      case SUBTRACT_X: a = operate('-', a, x).value; break;
      case SUBTRACT_CONSTANT: a = operate('-', a, c).value; break;
      case X_SUBTRACT: a = operate('-', x, a).value; break;
      case CONSTANT_SUBTRACT: a = operate('-', c, a).value; break;
      case MULTIPLY: a = operate('*', stack[--top], a).value; break;
      case MULTIPLY_X: a = operate('*', a, x).value; break;
      case MULTIPLY_CONSTANT: a = operate('*', a, c).value; break;
      case X_MULTIPLY: a = operate('*', x, a).value; break;
      case CONSTANT_MULTIPLY: a = operate('*', c, a).value; break;
      case DIVIDE:
        if (!combine('/', stack[--top], a, a)) return {false, 0};
        break;
      case DIVIDE_X:
        if (!combine('/', a, x, a)) return {false, 0};
        break;
      case DIVIDE_CONSTANT:
        if (!combine('/', a, c, a)) return {false, 0};
        break;
      case X_DIVIDE:
        if (!combine('/', x, a, a)) return {false, 0};
        break;
      case CONSTANT_DIVIDE:
        if (!combine('/', c, a, a)) return {false, 0};
        break;
      case POWER:
        if (!combine('^', stack[--top], a, a)) return {false, 0};
        break;
      case POWER_X:
        if (!combine('^', a, x, a)) return {false, 0};
        break;
      case POWER_CONSTANT:
        if (!combine('^', a, c, a)) return {false, 0};
        break;
      case X_POWER:
        if (!combine('^', x, a, a)) return {false, 0};
        break;
      case CONSTANT_POWER:
        if (!combine('^', c, a, a)) return {false, 0};
        break;
      case SQUARE: a = square(a, c); break;
      case CUBE: a = cube(a, c); break;
      case function_code(SIN):
        if (!apply(SIN, a)) return {false, 0};
        break;
      case function_code(COS):
        if (!apply(COS, a)) return {false, 0};
        break;
      case function_code(TAN):
        if (!apply(TAN, a)) return {false, 0};
        break;
      case function_code(EXP):
        if (!apply(EXP, a)) return {false, 0};
        break;
      case function_code(LOG):
        if (!apply(LOG, a)) return {false, 0};
        break;
      case function_code(SQRT):
        if (!apply(SQRT, a)) return {false, 0};
        break;
      case function_code(FLOOR):
        if (!apply(FLOOR, a)) return {false, 0};
        break;
      case function_code(FABS):
        if (!apply(FABS, a)) return {false, 0};
        break;
      case function_code(LOG10):
        if (!apply(LOG10, a)) return {false, 0};
        break;
      default: return {false, 0};
    }
  }
  return {true, a};
}

}  // namespace

CompileResult compile_expression(const char* text, std::vector<Instruction>& pool) {
  static const bool facts_found = (power_facts.exact_on_powers_of_two = pow_exact_on_powers_of_two(), true);
  (void)facts_found;
  compiler.nodes.clear();
  if (start_error(text, 0) != EVAL_OK) return {true, {CompiledKind::FAILS, 0, 0, 0, 0}};
  TreeActions actions;
  const WalkStep<int> walked = walk_range(text, 0, MAX_TEXT_LENGTH, false, actions);
  if (walked.status != EVAL_OK) return {true, {CompiledKind::FAILS, 0, 0, 0, 0}};
  const int root = walked.value;
  const Node& node = compiler.nodes[root];
  if (node.kind == NodeKind::CONSTANT) return {true, {CompiledKind::CONSTANT, 0, 0, 0, node.value}};
  const size_t first = pool.size();
  int most = 0;
  emit(root, 0, most, pool);
  if (most >= COMPILED_STACK_CAPACITY) {
    pool.resize(first);
    return {false, {CompiledKind::FAILS, 0, 0, 0, 0}};
  }
  return {true,
          {CompiledKind::PROGRAM, static_cast<uint16_t>(most), static_cast<uint32_t>(first),
           static_cast<uint32_t>(pool.size() - first), 0}};
}

// The accumulator machine. A step that fails ends the run, as the evaluator
// stops at its first failure. The first step, always a load, is taken here,
// so that a program of one step is answered without the machine's stack.
CompiledValue run_compiled(const CompiledExpression& expression, const Instruction* pool, double x) {
  if (expression.kind != CompiledKind::PROGRAM) return {expression.kind == CompiledKind::CONSTANT, expression.constant};
  const Instruction* const first = pool + expression.first;
  double a;
  if (!load_value(*first, x, a)) return {false, 0};
  if (expression.count == 1) return {true, a};
  return run_steps(first + 1, first + expression.count, x, a);
}
