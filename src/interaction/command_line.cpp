#include "interaction/command_line.h"

#include <cerrno>
#include <cstring>

#include "definition/function_source.h"

const char* const COMMAND_LINE_HELP =
    "usage: curvplot [--ask] [FILE]\n"
    "       curvplot --help | --version\n"
    "\n"
    "Plots y = f(x) as the definition file FILE describes it (default \"curvplot.ini\"\n"
    "in the current directory; without that file, y = x*x) in a 640x480 window, and\n"
    "redraws the picture whenever the file is saved.\n"
    "\n"
    "  --ask      ask the start-up questions in the window\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Keys: ',' zoom out, '.' zoom in, a d w x pan, b t a denser or sparser grid,\n"
    "g grid on or off, Esc quit (exit status 27), Ctrl-C or the close button quit\n"
    "at once.\n"
    "Mouse: the wheel zooms in (away from you) or out about the pointer, a drag with\n"
    "the left button pans, a drag with the right button outlines a box to zoom\n"
    "into on release (Esc lets go of the box).\n";

namespace {

constexpr const char* USAGE =
    "usage: curvplot [--ask] [FILE]\n"
    "       curvplot --help | --version\n";

CommandLine usage_error(const char* problem, const char* argument) {
  return {CommandAction::USAGE_ERROR, false, DEFINITION_FILE_NAME, problem, argument};
}

// Writes text and flushes it; false when either fails.
bool write_all(std::FILE* out, const char* text) { return std::fputs(text, out) >= 0 && std::fflush(out) == 0; }

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine command{CommandAction::RUN, false, DEFINITION_FILE_NAME, nullptr, nullptr};
  bool file_given = false, options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    const bool is_option = !options_ended && argument[0] == '-' && argument[1] != '\0';
    if (is_option && std::strcmp(argument, "--") == 0) {
      options_ended = true;
    } else if (is_option && std::strcmp(argument, "--help") == 0) {
      command.action = CommandAction::HELP;
      return command;
    } else if (is_option && std::strcmp(argument, "--version") == 0) {
      command.action = CommandAction::VERSION;
      return command;
    } else if (is_option && std::strcmp(argument, "--ask") == 0) {
      command.ask = true;
    } else if (is_option) {
      return usage_error("unknown option", argument);
    } else if (file_given) {
      return usage_error("more than one FILE", argument);
    } else if (argument[0] == '\0') {
      return usage_error("the FILE name is empty", nullptr);
    } else {
      command.file = argument;
      file_given = true;
    }
  }
  return command;
}

int finish_command_line(const CommandLine& command, const char* version, std::FILE* out, std::FILE* err) {
  if (command.action == CommandAction::USAGE_ERROR) {
    if (command.argument != nullptr) {
      std::fprintf(err, "curvplot: %s '%s'\n%s", command.problem, command.argument, USAGE);
    } else {
      std::fprintf(err, "curvplot: %s\n%s", command.problem, USAGE);
    }
    return COMMAND_LINE_FAILURE_STATUS;
  }
  bool written = false;
  if (command.action == CommandAction::HELP) {
    written = write_all(out, COMMAND_LINE_HELP);
  } else {
    written = std::fprintf(out, "curvplot %s\n", version) >= 0 && std::fflush(out) == 0;
  }
  if (written) return 0;
  std::fprintf(err, "curvplot: cannot write to standard output: %s\n", std::strerror(errno));
  return COMMAND_LINE_FAILURE_STATUS;
}
