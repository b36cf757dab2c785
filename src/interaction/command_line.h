// The plotter's command line: curvplot [--ask] [FILE], curvplot --help,
// curvplot --version; and the texts those print.
#pragma once

#include <cstdio>

// Exit status of a usage error or of a failed write of --help or --version.
constexpr int COMMAND_LINE_FAILURE_STATUS = 2;

enum class CommandAction {
  RUN,          // plot
  HELP,         // print the help text and exit
  VERSION,      // print the version and exit
  USAGE_ERROR,  // print what is wrong and the usage, and exit with status 2
};

struct CommandLine {
  CommandAction action;
  bool ask;              // --ask: the start-up questions are asked in the window
  const char* file;      // the definition file's name
  const char* problem;   // USAGE_ERROR: what is wrong ("unknown option", ...)
  const char* argument;  // USAGE_ERROR: the argument at fault (may be null)
};

extern const char* const COMMAND_LINE_HELP;

// Reads the arguments after the program's name. "--" ends the options, so a
// FILE may begin with a minus sign; a lone "-" is a file name.
CommandLine parse_command_line(int argc, const char* const* argv);

// For HELP, VERSION and USAGE_ERROR: writes what the action prints (the help
// or "curvplot VERSION" on out, the problem and the usage on err) and returns
// the exit status: 0, or COMMAND_LINE_FAILURE_STATUS for a usage error or when
// out cannot be written (said on err).
int finish_command_line(const CommandLine& command, const char* version, std::FILE* out, std::FILE* err);
