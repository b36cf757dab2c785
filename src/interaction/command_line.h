// The plotter's command line: curvplot [--ask] [FILE...], curvplot --help,
// curvplot --version, read by the rules the three programs share; and the
// texts those print.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/view.h"
#include "interaction/arguments.h"

struct CommandLine {
  ArgumentAction action;
  bool ask;                                         // --ask: the start-up questions are asked in the window
  std::vector<const char*> files;                   // the definition files' names, each once; empty for "curvplot.ini"
  std::string problem;                              // USAGE_ERROR: what is wrong
  bool sized = false;                               // --size: the picture has its own size and follows the window's
  PictureSize size{DEFAULT_WIDTH, DEFAULT_HEIGHT};  // the picture's size at start
};

extern const char* const COMMAND_LINE_HELP;

// Reads the arguments after the program's name.
CommandLine parse_command_line(int argc, const char* const* argv);

// For HELP, VERSION and USAGE_ERROR: writes what the action prints (the help
// or the version text on out, the problem and the hint on err) and returns the
// exit status: 0, or USAGE_ERROR_STATUS for a usage error or when out cannot
// be written (said on err).
int finish_command_line(const CommandLine& command, const char* version, std::FILE* out, std::FILE* err);
