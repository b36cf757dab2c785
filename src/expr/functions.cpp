// The built-in function table: filled by the compiler, looked up by the name
// with its opening parenthesis, and applied by position through the shared
// operations.
#include "expr/functions.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "expr/operations.h"

namespace {

constexpr FunctionEntry BUILT_INS[] = {
    {"sin(", 1}, {"cos(", 1},  {"tan(", 1},   {"(", 1},     {"exp(", 1},
    {"log(", 1}, {"sqrt(", 1}, {"floor(", 1}, {"fabs(", 1}, {"log10(", 1},
};
static_assert(std::size(BUILT_INS) == FUNCTION_COUNT && FUNCTION_COUNT <= FUNCTION_TABLE_SIZE);

constexpr bool named(FunctionPosition position, std::string_view name) { return BUILT_INS[position].name == name; }
static_assert(named(SIN, "sin(") && named(COS, "cos(") && named(TAN, "tan(") && named(PARENTHESIS, "(") &&
              named(EXP, "exp(") && named(LOG, "log(") && named(SQRT, "sqrt(") && named(FLOOR, "floor(") &&
              named(FABS, "fabs(") && named(LOG10, "log10("));

// The table, the count of its listed entries (those before the first empty
// name) with the length and first character of each name, and the position
// of the nameless entry "(".
struct FunctionModule {
  FunctionTable table;
  int listed = 0;
  size_t lengths[FUNCTION_TABLE_SIZE] = {};
  char initials[FUNCTION_TABLE_SIZE] = {};
  int parenthesis = -1;
};

// The table filled with the built-in functions, made by the compiler:
// lookups work from the program's first instruction.
constexpr FunctionModule built_module() {
  FunctionModule module{};
  int position = 0;
  for (const FunctionEntry& entry : BUILT_INS) module.table.entries[position++] = entry;
  for (; module.listed < FUNCTION_TABLE_SIZE && module.table.entries[module.listed].name[0] != '\0'; ++module.listed) {
    const std::string_view name = module.table.entries[module.listed].name;
    module.lengths[module.listed] = name.size();
    module.initials[module.listed] = name[0];
    if (name == "(") module.parenthesis = module.listed;
  }
  return module;
}

constexpr FunctionModule functions = built_module();

// The position of the listed entry named exactly `name`, or -1: the length
// and the first character pass over nearly every other entry. No entry holds
// a NUL, so a name with one inside matches nothing.
int position_of(std::string_view name) {
  const int listed = functions.listed;
  for (int position = 0; position < listed; ++position)
    if (functions.lengths[position] == name.size() && functions.initials[position] == name[0] &&
        std::memcmp(functions.table.entries[position].name, name.data(), name.size()) == 0)
      return position;
  return -1;
}

}  // namespace

int parenthesis_position() { return functions.parenthesis; }

int function_position(const char* name, int length) {
  if (length <= 0) return -1;
  return position_of(std::string_view(name, static_cast<size_t>(length)));
}

int16_t find_function(std::string_view name) {
  const int position = position_of(name);
  return position < 0 ? int16_t{-1} : functions.table.entries[position].arity;
}

OpResult call_function(std::string_view name, const double* args) { return function_value(position_of(name), args[0]); }
