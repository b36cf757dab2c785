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
#include "expr/compiled.h"

#include <cmath>

#include "expr/eval.h"
#include "expr/functions.h"
#include "expr/number_scan.h"

namespace {

// ORDER OPERATOR FORMS: each binary operator has five forms, in this order:
// both operands from the machine (the left below the accumulator), and the
// right operand x, the right operand a constant, the left operand x, the left
// operand a constant, with the other in the accumulator.
enum InstructionCode : uint8_t {
  LOAD_X,
  LOAD_CONSTANT,
  CALL,
  ADD, ADD_X, ADD_CONSTANT, X_ADD, CONSTANT_ADD,
  SUBTRACT, SUBTRACT_X, SUBTRACT_CONSTANT, X_SUBTRACT, CONSTANT_SUBTRACT,
  MULTIPLY, MULTIPLY_X, MULTIPLY_CONSTANT, X_MULTIPLY, CONSTANT_MULTIPLY,
  DIVIDE, DIVIDE_X, DIVIDE_CONSTANT, X_DIVIDE, CONSTANT_DIVIDE,
  POWER, POWER_X, POWER_CONSTANT, X_POWER, CONSTANT_POWER,
};
constexpr int FORMS = 5;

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

int precedence_of(unsigned char c) {
  switch (c) {
    case '+': case '-': return 1;
    case '*': case '/': return 2;
    case '^': return 3;
    default: return 0;
  }
}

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
    int precedence = precedence_of(at(text, i));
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

// The first of an operator's five forms.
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

// Writes the program of a node; `depth` is what it keeps below the
// accumulator at the point it starts, and `most` the deepest seen.
void emit(int index, int depth, int& most, std::vector<Instruction>& pool) {
  const Node& node = compiler.nodes[index];
  if (depth > most) most = depth;
  switch (node.kind) {
    case NodeKind::X: pool.push_back({LOAD_X, 0, 0}); return;
    case NodeKind::CONSTANT: pool.push_back({LOAD_CONSTANT, 0, node.value}); return;
    case NodeKind::CALL:
      emit(node.left, depth, most, pool);
      pool.push_back({CALL, node.function, 0});
      return;
    case NodeKind::BINARY: break;
  }
  const Node left = compiler.nodes[node.left], right = compiler.nodes[node.right];
  const uint8_t base = operator_base(node.op);
  if (is_leaf(right)) {
    emit(node.left, depth, most, pool);
    const bool x = right.kind == NodeKind::X;
    pool.push_back({static_cast<uint8_t>(base + (x ? 1 : 2)), 0, right.value});
  } else if (is_leaf(left)) {
    emit(node.right, depth, most, pool);
    const bool x = left.kind == NodeKind::X;
    pool.push_back({static_cast<uint8_t>(base + (x ? 3 : 4)), 0, left.value});
  } else {
    emit(node.left, depth, most, pool);
    emit(node.right, depth + 1, most, pool);
    pool.push_back({base, 0, 0});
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

}  // namespace

CompileResult compile_expression(const char* text, std::vector<Instruction>& pool) {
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
  return {true, {CompiledKind::PROGRAM, static_cast<uint16_t>(most), static_cast<uint32_t>(first),
                 static_cast<uint32_t>(pool.size() - first), 0}};
}

// The accumulator machine. A step that fails ends the run, as the evaluator
// stops at its first failure.
CompiledValue run_compiled(const CompiledExpression& expression, const Instruction* pool, double x) {
  if (expression.kind == CompiledKind::FAILS) return {false, 0};
  if (expression.kind == CompiledKind::CONSTANT) return {true, expression.constant};
  double stack[COMPILED_STACK_CAPACITY + 1];
  int top = 0;
  double a = 0;
  const Instruction* step = pool + expression.first;
  const Instruction* const end = step + expression.count;
  for (; step != end; ++step) {
    const double c = step->constant;
    bool ok = true;
    switch (step->code) {
      case LOAD_X: stack[top++] = a; a = x; break;
      case LOAD_CONSTANT: stack[top++] = a; a = c; break;
      case CALL: {
        const OpResult result = apply_function(step->function, a);
        a = result.value;
        ok = result.failed == 0;
        break;
      }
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
      case DIVIDE: ok = operate('/', stack[--top], a, a); break;
      case DIVIDE_X: ok = operate('/', a, x, a); break;
      case DIVIDE_CONSTANT: ok = operate('/', a, c, a); break;
      case X_DIVIDE: ok = operate('/', x, a, a); break;
      case CONSTANT_DIVIDE: ok = operate('/', c, a, a); break;
      case POWER: ok = operate('^', stack[--top], a, a); break;
      case POWER_X: ok = operate('^', a, x, a); break;
      case POWER_CONSTANT: ok = operate('^', a, c, a); break;
      case X_POWER: ok = operate('^', x, a, a); break;
      case CONSTANT_POWER: ok = operate('^', c, a, a); break;
      default: ok = false; break;
    }
    if (!ok) return {false, 0};
  }
  return {true, a};
}
