/*
 * Turns the plotter's arguments into a CommandLine, and prints what a help, version or usage-error
 * action calls for. parse_command_line runs the shared parser over one constant rule table, then
 * checks the --size text itself, because the parser keeps option values as plain text.
 * finish_command_line hands the action and problem back to the shared printer with that same
 * table.
 */
#include "interaction/command_line.h"

#include "definition/function_source.h"
#include "interaction/size_option.h"

const char* const COMMAND_LINE_HELP =
    "Usage: curvplot [--ask] [--size WxH] [FILE...]\n"
    "       curvplot --help | --version\n"
    "\n"
    "Plots y = f(x) as the definition file FILE describes it (default \"curvplot.ini\"\n"
    "in the current directory; without that file, y = x*x) in a window, and\n"
    "redraws the picture whenever the file is saved. Up to 8 files are drawn in one\n"
    "picture, each in its own colour (light grey, light green, light cyan, light\n"
    "magenta, light red, white, light blue, brown, in the order named), with their\n"
    "names in the top right corner; a file that is missing draws nothing.\n"
    "\n"
    "  --ask       ask the start-up questions in the window\n"
    "  --size WxH  draw a picture of W x H pixels (W 64 to 8192, H 48 to 8192) that\n"
    "              follows the window's size, showing more of the plane as it grows;\n"
    "              without it the picture is 640x480, enlarged by whole numbers\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Keys: ',' zoom out, '.' zoom in, a d w x pan, b t a denser or sparser grid,\n"
    "g grid on or off, n numbers on the axes on or off, p points of interest\n"
    "(roots, extrema, intersections) ringed on or off, s save the picture as\n"
    "curvplot-YYYYMMDD-HHMMSS.png and .svg here, Esc quit (exit status 27),\n"
    "Ctrl-C or the close button quit at once.\n"
    "Mouse: the wheel zooms in (away from you) or out about the pointer, a drag with\n"
    "the left button pans, a drag with the right button outlines a box to zoom\n"
    "into on release (Esc lets go of the box).\n";

namespace {

// The names must match those looked up below: an unmatched name gives null, just like an option
// not given.
constexpr OptionRule OPTIONS[] = {{"--ask", false}, {"--size", true}};
// The final true drops a repeated name before the limit is checked. Names compare as text, so
// "a.ini" and "./a.ini" count as two.
constexpr ArgumentRules RULES{"curvplot", OPTIONS, "FILE", MAX_FUNCTION_FILES, true};

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  const ParsedArguments parsed = parse_arguments(RULES, argc, argv);
  // A given flag holds "" and an absent one null, hence the pointer test. The file names point
  // into argv, which must outlive the result.
  CommandLine command{parsed.action, option_value(RULES, parsed, "--ask") != nullptr, parsed.operands, parsed.problem};
  const char* size = option_value(RULES, parsed, "--size");
  // An earlier outcome wins over a bad size: "--size bad --help" still prints the help.
  if (command.action != ArgumentAction::RUN || size == nullptr) return command;
  command.sized = true;
  if (!read_picture_size(size, command.size)) {
    command.action = ArgumentAction::USAGE_ERROR;
    command.problem = std::string("--size: ") + SIZE_RULE;
  }
  return command;
}

int finish_command_line(const CommandLine& command, const char* version, std::FILE* out, std::FILE* err) {
  // The printer reads just these two fields, so the option values and operands stay empty.
  ParsedArguments parsed;
  parsed.action = command.action;
  parsed.problem = command.problem;
  return finish_arguments(RULES, parsed, COMMAND_LINE_HELP, version, out, err);
}
