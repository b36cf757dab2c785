// The built-in function table: filled once, looked up by the name with its
// opening parenthesis, and applied by position.
#include "expr/functions.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// ORDER FUNCTIONS: the positions below are the order of the table.
enum FunctionPosition : int {
  SIN,
  COS,
  TAN,
  PARENTHESIS,
  EXP,
  LOG,
  SQRT,
  FLOOR,
  FABS,
  LOG10,
};

constexpr FunctionEntry BUILT_INS[] = {
    {"sin(", 1}, {"cos(", 1},  {"tan(", 1},   {"(", 1},     {"exp(", 1},
    {"log(", 1}, {"sqrt(", 1}, {"floor(", 1}, {"fabs(", 1}, {"log10(", 1},
};

// The table, and an index into it by a name's first character: where the
// entries with that initial begin, and from each entry the next one with the
// same initial (-1 for none). Only the listed entries, those before the first
// empty name, are indexed.
// A name of 4 to 8 characters is told apart from any other by its length with
// its first four and its last four characters (which overlap when it is short).
struct NameKey {
  int length;
  uint32_t head;
  uint32_t tail;
};

struct FunctionModule {
  FunctionTable table;
  int8_t first_with_initial[256];
  int8_t next_with_initial[FUNCTION_TABLE_SIZE];
  NameKey keys[FUNCTION_TABLE_SIZE];  // of each listed entry; length 0 when not keyed
  int parenthesis = -1;
};

// Whether the entry's name is exactly the `length` characters at `name`, which
// hold no NUL: its last character is checked first, since a name that ends
// there has the right length.
bool same_name(const char* entry_name, const char* name, int length) {
  if (entry_name[length] != '\0' || entry_name[length - 1] != name[length - 1]) return false;
  for (int k = 0; k < length - 1; ++k)
    if (entry_name[k] != name[k]) return false;
  return true;
}

constexpr int SHORTEST_KEYED_NAME = 4;
constexpr int LONGEST_KEYED_NAME = 8;

constexpr bool keyed(int length) { return length >= SHORTEST_KEYED_NAME && length <= LONGEST_KEYED_NAME; }

// The key of the `length` characters at `name`, a keyed length: the bytes
// in memory order, the same at compile time as at run time.
constexpr NameKey key_of(const char* name, int length) {
  struct Four {
    char bytes[4];
  };
  Four head{}, tail{};
  for (int k = 0; k < 4; ++k) {
    head.bytes[k] = name[k];
    tail.bytes[k] = name[length - 4 + k];
  }
  return {length, std::bit_cast<uint32_t>(head), std::bit_cast<uint32_t>(tail)};
}

constexpr int name_length(const char* name) {
  int length = 0;
  while (name[length] != '\0') ++length;
  return length;
}

// The table filled with the built-in functions and its index by initial, made
// by the compiler: lookups work from the program's first instruction.
constexpr FunctionModule built_module() {
  FunctionModule module{};
  int position = 0;
  for (const FunctionEntry& entry : BUILT_INS) module.table.entries[position++] = entry;
  for (int8_t& first : module.first_with_initial) first = -1;
  for (int8_t& next : module.next_with_initial) next = -1;
  int listed = 0;
  while (listed < FUNCTION_TABLE_SIZE && module.table.entries[listed].name[0] != '\0') ++listed;
  for (position = listed - 1; position >= 0; --position) {
    const char* name = module.table.entries[position].name;
    const auto initial = static_cast<unsigned char>(name[0]);
    module.next_with_initial[position] = module.first_with_initial[initial];
    module.first_with_initial[initial] = static_cast<int8_t>(position);
    const int length = name_length(name);
    module.keys[position] = keyed(length) ? key_of(name, length) : NameKey{0, 0, 0};
    if (length == 1 && name[0] == '(') module.parenthesis = position;
  }
  return module;
}

constinit FunctionModule functions = built_module();

}  // namespace

// The table as the compiler built it: a reset of anything changed since.
void build_function_table() { functions = built_module(); }

int parenthesis_position() { return functions.parenthesis; }

// Visits, in table order, the listed entries that share the name's initial.
// A name of keyed length is compared by its key alone.
int function_position(const char* name, int length) {
  if (length <= 0 || length >= FUNCTION_NAME_CAPACITY) return -1;
  int position = functions.first_with_initial[static_cast<unsigned char>(name[0])];
  if (keyed(length)) {
    const NameKey key = key_of(name, length);
    for (; position >= 0; position = functions.next_with_initial[position]) {
      const NameKey& entry = functions.keys[position];
      if (entry.length == length && entry.head == key.head && entry.tail == key.tail) return position;
    }
    return -1;
  }
  for (; position >= 0; position = functions.next_with_initial[position])
    if (same_name(functions.table.entries[position].name, name, length)) return position;
  return -1;
}

OpResult apply_function(int position, double argument) {
  switch (position) {
    case SIN: return {0, std::sin(argument)};
    case COS: return {0, std::cos(argument)};
    case TAN: return {0, std::tan(argument)};
    case PARENTHESIS: return {0, argument};
    case EXP: return {0, std::exp(argument)};
    case LOG:
      if (!(argument > 0)) return {1, 0.0};
      return {0, std::log(argument)};
    case SQRT:
      if (argument < 0) return {1, 0.0};
      return {0, std::sqrt(argument)};
    case FLOOR: return {0, std::floor(argument)};
    case FABS: return {0, std::fabs(argument)};
    case LOG10: return {0, std::log10(argument)};
    default: return {1, 0.0};
  }
}

namespace {

// The position of the entry named exactly `name`, or -1. No entry holds a
// NUL, so a name with one inside matches nothing.
int position_of(std::string_view name) {
  if (name.empty() || name.size() >= FUNCTION_NAME_CAPACITY || std::memchr(name.data(), '\0', name.size()) != nullptr)
    return -1;
  return function_position(name.data(), static_cast<int>(name.size()));
}

}  // namespace

int16_t find_function(std::string_view name) {
  const int position = position_of(name);
  return position < 0 ? int16_t{-1} : functions.table.entries[position].arity;
}

OpResult call_function(std::string_view name, const double* args) { return apply_function(position_of(name), args[0]); }
