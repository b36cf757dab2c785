// The expression compiler: reads a text by the evaluator's grammar, step for
// step as evaluate() does, into a tree of the operations it would apply, folds
// the parts without x by the same operations, and writes the tree out as a
// program for an accumulator machine.
//
// Which text parses, and where it fails to, never depends on the values met on
// the way, so a syntax or name error anywhere makes the expression fail at
// every x. The operations themselves (apply_operator, apply_function) are the
// evaluator's, so each gives the same double; their order may differ from the
// evaluator's only between operations that do not depend on each other.
// ORDER GRAMMAR: src/expr/eval.cpp, compiled.cpp, tools/check/explain.cpp, tests/eval_reference.h.
#include "expr/compiled.h"

#include <bit>
#include <cmath>

#include "expr/eval.h"
#include "expr/functions.h"
#include "expr/number_scan.h"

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
  // The built-in functions applied to the accumulator, as apply_function
  // applies them, and any other entry of the table through it.
  SINE,
  COSINE,
  TANGENT,
  EXPONENTIAL,
  LOGARITHM,
  SQUARE_ROOT,
  FLOOR,
  ABSOLUTE,
  LOGARITHM_10,
  CALL,
};
constexpr int FORMS = 8;
constexpr int CODE_MASK = 63;
static_assert(CALL <= CODE_MASK);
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
constexpr int NO_LAST = 1 << 30;
constexpr int MAX_NAME_LENGTH = 31;

// The compiler's scratch tree, kept across compilations so that a file of many
// pieces does not allocate one per line.
struct Compiler {
  std::vector<Node> nodes;
};
Compiler compiler;

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool in_name(unsigned char c) { return is_letter(c) || is_digit(c); }
bool continues_number(unsigned char c) { return is_digit(c) || c == '.' || c == 'e' || c == 'E'; }
unsigned char at(const char* text, int i) { return static_cast<unsigned char>(text[i]); }

int add_node(const Node& node) {
  compiler.nodes.push_back(node);
  return static_cast<int>(compiler.nodes.size()) - 1;
}

int constant_node(double value) { return add_node({NodeKind::CONSTANT, 0, 0, 0, 0, value}); }

// op applied to two nodes; two constants fold into one by the evaluator's own
// operator, and a fold that fails makes the whole expression fail.
int binary_node(char op, int left, int right) {
  const Node l = compiler.nodes[left], r = compiler.nodes[right];
  if (l.kind == NodeKind::CONSTANT && r.kind == NodeKind::CONSTANT) {
    const OpResult folded = apply_operator(op, l.value, r.value);
    return folded.failed ? FAILED : constant_node(folded.value);
  }
  return add_node({NodeKind::BINARY, op, 0, left, right, 0});
}

int call_node(int position, int argument) {
  const Node a = compiler.nodes[argument];
  if (a.kind == NodeKind::CONSTANT) {
    const OpResult folded = apply_function(position, a.value);
    return folded.failed ? FAILED : constant_node(folded.value);
  }
  return add_node({NodeKind::CALL, 0, static_cast<uint8_t>(position), argument, 0, 0});
}

int parse_expression(const char* text, int i, int last, int& end);

// A call's argument from text[open + 1] up to its ")"; `end` is that position.
int parse_argument(const char* text, int open, int& end) { return parse_expression(text, open + 1, NO_LAST, end); }

// An operand from a letter or "_": a call or the variable x.
int parse_name(const char* text, int start, int& end) {
  int j = start;
  while (in_name(at(text, j))) ++j;
  if (j - start > MAX_NAME_LENGTH) return FAILED;
  if (text[j] == '(') {
    const int position = function_position(text + start, j - start + 1);
    if (position < 0) return FAILED;
    const int argument = parse_argument(text, j, end);
    return argument == FAILED ? FAILED : call_node(position, argument);
  }
  if (j - start == 1 && text[start] == 'x') {
    end = start;
    return add_node({NodeKind::X, 0, 0, 0, 0, 0});
  }
  return FAILED;
}

// A number literal at text[i], by the evaluator's scanners.
int parse_number(const char* text, int i, int& end) {
  const ScanStep number = scan_plain_number(text, i);
  if (number.status != EVAL_OK) return FAILED;
  end = number.end;
  return constant_node(number.value);
}

// The operand at text[i] after any blanks; `end` is its last character.
int parse_operand(const char* text, int i, int& end) {
  while (text[i] == ' ') ++i;
  const unsigned char c = at(text, i);
  if (c == 'x' && !in_name(at(text, i + 1)) && text[i + 1] != '(') {
    end = i;
    return add_node({NodeKind::X, 0, 0, 0, 0, 0});
  }
  if (is_digit(c) && !continues_number(at(text, i + 1))) {
    end = i;
    return constant_node(static_cast<double>(c - '0'));
  }
  if (c == '(') {
    if (parenthesis_position() < 0) return FAILED;
    return parse_argument(text, i, end);
  }
  if (is_letter(c)) return parse_name(text, i, end);
  if (is_digit(c) || c == '-' || c == '.') return parse_number(text, i, end);
  return FAILED;
}

// Applies the pending operator of one precedence level, if any, to its left
// operand and `value`.
bool apply_pending(char& op, int left, int& value) {
  if (op == 0) return true;
  value = binary_node(op, left, value);
  op = 0;
  return value != FAILED;
}

// evaluate() as a parser: the same operand and operator steps and the same
// pending operators per level, building nodes where it computes values.
int parse_expression(const char* text, int i, int last, int& end) {
  const bool enclosed = last == NO_LAST;
  char pending_op[4] = {0, 0, 0, 0};
  int pending_left[4] = {0, 0, 0, 0};
  for (;;) {
    int operand_end;
    int value = parse_operand(text, i, operand_end);
    if (value == FAILED) return FAILED;
    i = operand_end + 1;
    while (text[i] == ' ') ++i;
    int precedence = operator_precedence(text[i]);
    if (i > last) precedence = 0;
    const char c = text[i];
    if (precedence == 0) {
      if (i <= last && c != (enclosed ? ')' : '\0')) return FAILED;
      for (int level = 3; level >= 1; --level)
        if (!apply_pending(pending_op[level], pending_left[level], value)) return FAILED;
      end = enclosed ? i : last;
      return value;
    }
    ++i;
    for (int level = 3; level >= precedence; --level)
      if (!apply_pending(pending_op[level], pending_left[level], value)) return FAILED;
    pending_op[precedence] = c;
    pending_left[precedence] = value;
  }
}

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

// The built-in functions the machine applies itself, by the name the table
// gives them; any other entry goes through apply_function.
struct InlineFunction {
  const char* name;
  int length;
  uint8_t code;
};
constexpr InlineFunction INLINE_FUNCTIONS[] = {
    {"sin(", 4, SINE},        {"cos(", 4, COSINE},    {"tan(", 4, TANGENT},
    {"exp(", 4, EXPONENTIAL}, {"log(", 4, LOGARITHM}, {"sqrt(", 5, SQUARE_ROOT},
    {"floor(", 6, FLOOR},     {"fabs(", 5, ABSOLUTE}, {"log10(", 6, LOGARITHM_10},
};

// The instruction that applies the table's function at `position`.
uint8_t function_code(int position) {
  for (const InlineFunction& f : INLINE_FUNCTIONS)
    if (function_position(f.name, f.length) == position) return f.code;
  return CALL;
}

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
  if (left.kind == NodeKind::X && right.kind == NodeKind::X) pool.push_back({static_cast<uint8_t>(base + 7), 0, 0, 0});
  else if (left.kind == NodeKind::X) pool.push_back({static_cast<uint8_t>(base + 5), 0, right.value, 0});
  else pool.push_back({static_cast<uint8_t>(base + 6), 0, left.value, 0});
}

// Writes the program of a node; `depth` is what it keeps below the
// accumulator at the point it starts, and `most` the deepest seen.
void emit(int index, int depth, int& most, std::vector<Instruction>& pool) {
  const Node& node = compiler.nodes[index];
  if (depth > most) most = depth;
  switch (node.kind) {
    case NodeKind::X: pool.push_back({LOAD_X, 0, 0, 0}); return;
    case NodeKind::CONSTANT: pool.push_back({LOAD_CONSTANT, 0, node.value, 0}); return;
    case NodeKind::CALL:
      emit(node.left, depth, most, pool);
      pool.push_back({function_code(node.function), node.function, 0, 0});
      return;
    case NodeKind::BINARY: break;
  }
  const Node left = compiler.nodes[node.left], right = compiler.nodes[node.right];
  const uint8_t base = operator_base(node.op);
  const uint8_t power = node.op == '^' ? small_power_code(right, left.kind == NodeKind::X) : uint8_t{NO_CODE};
  if (power != NO_CODE) {
    if (left.kind != NodeKind::X) emit(node.left, depth, most, pool);
    pool.push_back({power, 0, right.value, 0});
  } else if (const uint8_t line = line_code(node.op, left, right); line != NO_CODE) {
    const double factor = compiler.nodes[left.left].kind == NodeKind::CONSTANT ? compiler.nodes[left.left].value
                                                                               : compiler.nodes[left.right].value;
    pool.push_back({line, 0, factor, right.value});
  } else if (is_leaf(left) && is_leaf(right)) {
    emit_leaf_pair(base, left, right, pool);
  } else if (is_leaf(right)) {
    emit(node.left, depth, most, pool);
    const bool x = right.kind == NodeKind::X;
    pool.push_back({static_cast<uint8_t>(base + (x ? 1 : 2)), 0, right.value, 0});
  } else if (is_leaf(left)) {
    emit(node.right, depth, most, pool);
    const bool x = left.kind == NodeKind::X;
    pool.push_back({static_cast<uint8_t>(base + (x ? 3 : 4)), 0, left.value, 0});
  } else {
    emit(node.left, depth, most, pool);
    emit(node.right, depth + 1, most, pool);
    pool.push_back({base, 0, 0, 0});
  }
}

// The evaluator's division and power, with their failures (apply_operator
// in line): division fails by zero; a power fails for 0 to a power not above
// 0, and for a negative base to a power that is not whole.
inline bool operate(char op, double left, double right, double& value) {
  if (op == '/') {
    if (right == 0) return false;
    value = left / right;
    return true;
  }
  if (left == 0 && !(right > 0)) return false;
  if (left < 0 && right != std::floor(right)) return false;
  value = std::pow(left, right);
  return true;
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
    case LOAD_X_ADD_CONSTANT: a = x + c; return true;
    case LOAD_CONSTANT_ADD_X: a = c + x; return true;
    case LOAD_X_ADD_X: a = x + x; return true;
    case LOAD_X_SUBTRACT_CONSTANT: a = x - c; return true;
    case LOAD_CONSTANT_SUBTRACT_X: a = c - x; return true;
    case LOAD_X_SUBTRACT_X: a = x - x; return true;
    case LOAD_X_MULTIPLY_CONSTANT: a = x * c; return true;
    case LOAD_CONSTANT_MULTIPLY_X: a = c * x; return true;
    case LOAD_X_MULTIPLY_X: a = x * x; return true;
    case LOAD_X_DIVIDE_CONSTANT: return operate('/', x, c, a);
    case LOAD_CONSTANT_DIVIDE_X: return operate('/', c, x, a);
    case LOAD_X_DIVIDE_X: return operate('/', x, x, a);
    case LOAD_X_POWER_CONSTANT: return operate('^', x, c, a);
    case LOAD_CONSTANT_POWER_X: return operate('^', c, x, a);
    case LOAD_X_POWER_X: return operate('^', x, x, a);
    case LOAD_X_SQUARE: a = square(x, c); return true;
    case LOAD_X_CUBE: a = cube(x, c); return true;
    // Two roundings, the product's and the sum's, as the evaluator makes them.
    case LOAD_X_MULTIPLY_ADD:
      a = x * c;
      a = a + step.second;
      return true;
    case LOAD_CONSTANT_MULTIPLY_X_ADD:
      a = c * x;
      a = a + step.second;
      return true;
    case LOAD_X_MULTIPLY_SUBTRACT:
      a = x * c;
      a = a - step.second;
      return true;
    case LOAD_CONSTANT_MULTIPLY_X_SUBTRACT:
      a = c * x;
      a = a - step.second;
      return true;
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
      case ADD: a = stack[--top] + a; break;
      case ADD_X: a = a + x; break;
      case ADD_CONSTANT: a = a + c; break;
      case X_ADD: a = x + a; break;
      case CONSTANT_ADD: a = c + a; break;
      case SUBTRACT: a = stack[--top] - a; break;
      case SUBTRACT_X: a = a - x; break;
      case SUBTRACT_CONSTANT: a = a - c; break;
      case X_SUBTRACT: a = x - a; break;
      case CONSTANT_SUBTRACT: a = c - a; break;
      case MULTIPLY: a = stack[--top] * a; break;
      case MULTIPLY_X: a = a * x; break;
      case MULTIPLY_CONSTANT: a = a * c; break;
      case X_MULTIPLY: a = x * a; break;
      case CONSTANT_MULTIPLY: a = c * a; break;
      case DIVIDE:
        if (!operate('/', stack[--top], a, a)) return {false, 0};
        break;
      case DIVIDE_X:
        if (!operate('/', a, x, a)) return {false, 0};
        break;
      case DIVIDE_CONSTANT:
        if (!operate('/', a, c, a)) return {false, 0};
        break;
      case X_DIVIDE:
        if (!operate('/', x, a, a)) return {false, 0};
        break;
      case CONSTANT_DIVIDE:
        if (!operate('/', c, a, a)) return {false, 0};
        break;
      case POWER:
        if (!operate('^', stack[--top], a, a)) return {false, 0};
        break;
      case POWER_X:
        if (!operate('^', a, x, a)) return {false, 0};
        break;
      case POWER_CONSTANT:
        if (!operate('^', a, c, a)) return {false, 0};
        break;
      case X_POWER:
        if (!operate('^', x, a, a)) return {false, 0};
        break;
      case CONSTANT_POWER:
        if (!operate('^', c, a, a)) return {false, 0};
        break;
      case SQUARE: a = square(a, c); break;
      case CUBE: a = cube(a, c); break;
      case SINE: a = std::sin(a); break;
      case COSINE: a = std::cos(a); break;
      case TANGENT: a = std::tan(a); break;
      case EXPONENTIAL: a = std::exp(a); break;
      case LOGARITHM:
        if (!(a > 0)) return {false, 0};
        a = std::log(a);
        break;
      case SQUARE_ROOT:
        if (a < 0) return {false, 0};
        a = std::sqrt(a);
        break;
      case FLOOR: a = std::floor(a); break;
      case ABSOLUTE: a = std::fabs(a); break;
      case LOGARITHM_10: a = std::log10(a); break;
      case CALL: {
        const OpResult result = apply_function(step->function, a);
        if (result.failed) return {false, 0};
        a = result.value;
        break;
      }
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
  int end;
  const int root = parse_expression(text, 0, NO_LAST - 1, end);
  if (root == FAILED) return {true, {CompiledKind::FAILS, 0, 0, 0, 0}};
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
