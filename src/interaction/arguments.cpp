#include "interaction/arguments.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "console/shown_text.h"

namespace {

// The rule an option word names, or -1. A long option is matched up to its
// "=", a short one by its first two characters (the rest may be its value).
int find_rule(const ArgumentRules& rules, std::string_view word) {
  const bool is_long = word.starts_with("--");
  const std::string_view name = is_long ? word.substr(0, word.find('=')) : word.substr(0, 2);
  for (size_t i = 0; i < rules.options.size(); ++i) {
    if (name == rules.options[i].name) return static_cast<int>(i);
  }
  return -1;
}

ParsedArguments usage_error(std::string problem) {
  ParsedArguments parsed;
  parsed.action = ArgumentAction::USAGE_ERROR;
  parsed.problem = std::move(problem);
  return parsed;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The action --help, -h or --version asks for, or RUN for any other word.
ArgumentAction informational_action(std::string_view word) {
  if (word == "--help" || word == "-h") return ArgumentAction::HELP;
  if (word == "--version") return ArgumentAction::VERSION;
  return ArgumentAction::RUN;
}

// The problem with one more operand, or "" when it may be taken.
std::string operand_problem(const ArgumentRules& rules, const ParsedArguments& parsed, std::string_view operand) {
  const std::string name = rules.operand_name;
  if (operand.empty()) return "the " + name + " name is empty";
  if (static_cast<int>(parsed.operands.size()) < rules.max_operands) return "";
  if (rules.max_operands == 1) return "more than one " + name + ": " + quoted(operand);
  return "more than " + std::to_string(rules.max_operands) + " " + name + "s: " + quoted(operand);
}

// Takes the option word argv[i] (and its value from the next argument when
// it has none of its own); "" when taken, else the problem.
std::string read_option(const ArgumentRules& rules, int argc, const char* const* argv, int& i,
                        ParsedArguments& parsed) {
  const std::string_view word = argv[i];
  const int rule = find_rule(rules, word);
  if (rule < 0) return "unknown option " + quoted(word);
  const OptionRule& option = rules.options[static_cast<size_t>(rule)];
  const size_t name_length = std::strlen(option.name);
  const bool is_long = word.starts_with("--");
  const bool has_own_value = word.size() > name_length;
  const size_t value_start = is_long ? name_length + 1 : name_length;
  if (!option.takes_value && has_own_value) {
    return is_long ? "option " + quoted(option.name) + " takes no value" : "unknown option " + quoted(word);
  }
  if (parsed.values[static_cast<size_t>(rule)] != nullptr) return "option " + quoted(option.name) + " is given twice";
  const char* value = "";
  if (option.takes_value && has_own_value) {
    value = argv[i] + value_start;
  } else if (option.takes_value) {
    if (i + 1 >= argc) return "option " + quoted(option.name) + " needs a value";
    value = argv[++i];
  }
  if (option.takes_second_value) {
    if (i + 1 >= argc) return "option " + quoted(option.name) + " needs two values";
    parsed.second_values[static_cast<size_t>(rule)] = argv[++i];
  }
  parsed.values[static_cast<size_t>(rule)] = value;
  return "";
}

// Writes text and flushes it; false when either fails.
bool write_all(std::FILE* out, const std::string& text) {
  return std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
}

}  // namespace

// The operands taken are kept in a set as well, so that a repeat is found at
// once however many names a command line holds (a shell's expansion of a big
// folder's names gives a hundred thousand).
ParsedArguments parse_arguments(const ArgumentRules& rules, int argc, const char* const* argv) {
  ParsedArguments parsed;
  parsed.values.assign(rules.options.size(), nullptr);
  parsed.second_values.assign(rules.options.size(), nullptr);
  std::unordered_set<std::string_view> taken;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool is_option = !options_ended && word.size() > 1 && word[0] == '-';
    std::string problem;
    if (is_option && word == "--") {
      options_ended = true;
    } else if (is_option && informational_action(word.substr(0, word.find('='))) != ArgumentAction::RUN) {
      if (word.find('=') != std::string_view::npos) {
        problem = "option " + quoted(word.substr(0, word.find('='))) + " takes no value";
      } else {
        parsed.action = informational_action(word);
        return parsed;
      }
    } else if (is_option) {
      problem = read_option(rules, argc, argv, i, parsed);
    } else if (rules.repeats_count_once && taken.contains(word)) {
      continue;
    } else {
      problem = operand_problem(rules, parsed, word);
      if (problem.empty()) {
        parsed.operands.push_back(argv[i]);
        taken.insert(word);
      }
    }
    if (!problem.empty()) return usage_error(std::move(problem));
  }
  return parsed;
}

const char* option_value(const ArgumentRules& rules, const ParsedArguments& parsed, const char* name) {
  for (size_t i = 0; i < rules.options.size() && i < parsed.values.size(); ++i) {
    if (std::strcmp(rules.options[i].name, name) == 0) return parsed.values[i];
  }
  return nullptr;
}

const char* option_second_value(const ArgumentRules& rules, const ParsedArguments& parsed, const char* name) {
  for (size_t i = 0; i < rules.options.size() && i < parsed.second_values.size(); ++i) {
    if (std::strcmp(rules.options[i].name, name) == 0) return parsed.second_values[i];
  }
  return nullptr;
}

int report_usage_error(const char* program, const std::string& problem, std::FILE* err) {
  std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", program, shown_text(problem).c_str(), program);
  return USAGE_ERROR_STATUS;
}

int finish_arguments(const ArgumentRules& rules, const ParsedArguments& parsed, const char* help, const char* version,
                     std::FILE* out, std::FILE* err) {
  if (parsed.action == ArgumentAction::USAGE_ERROR) return report_usage_error(rules.program, parsed.problem, err);
  if (parsed.action == ArgumentAction::RUN) return 0;
  errno = 0;
  const bool written =
      write_all(out, parsed.action == ArgumentAction::HELP ? std::string(help) : version_text(rules.program, version));
  if (written) return 0;
  std::fprintf(err, "%s: cannot write standard output: %s\n", rules.program,
               errno != 0 ? std::strerror(errno) : "write error");
  return USAGE_ERROR_STATUS;
}

std::string version_text(const char* program, const char* version) {
  return std::string(program) + " " + version +
         "\n"
         "Copyright (C) 2026 the curvplot authors.\n"
         "License MIT (Expat): <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}
