// curvplot-render's command line read into a plain record: the keys, events
// and answers decoded, the picture's size, format, theme and enlargement, the
// output and the definition files, or the usage error that says what is wrong.
#pragma once

#include <string>
#include <vector>

#include "base/palette.h"
#include "base/view.h"
#include "definition/function_source.h"
#include "interaction/arguments.h"
#include "interaction/program_state.h"
#include "render/events.h"

inline constexpr OptionRule RENDER_OPTION_RULES[] = {
    {"--keys", true},  {"--events", true}, {"--answers", true}, {"--dialogue", false}, {"--size", true},
    {"--scale", true}, {"--format", true}, {"--theme", true},   {"-o", true},
};
inline constexpr ArgumentRules RENDER_RULES{"curvplot-render", RENDER_OPTION_RULES, "DEFINITION", MAX_FUNCTION_FILES,
                                            true};

enum class PictureFormat { PNG, SVG, PDF };

// How the picture is written: its format, its colours and its enlargement.
struct Picture {
  PictureFormat format = PictureFormat::PNG;
  Theme theme = Theme::DARK;
  int scale = 1;
};

// What the command line asks for.
struct RenderOptions {
  std::string keys;
  ScriptedInput events;
  std::string answers;
  bool has_answers = false;
  bool dialogue = false;
  PictureSize size = DEFAULT_PICTURE;
  Picture picture;
  std::string output;
  std::vector<const char*> definitions;  // the definition files' names, each once; none for the default
};

// The command line read: the shared rules' reading (HELP, VERSION and the
// usage errors those rules find are in parsed), then the values'. action is
// USAGE_ERROR with the problem when either reading fails.
struct RenderCommandLine {
  ParsedArguments parsed;
  ArgumentAction action = ArgumentAction::RUN;
  std::string problem;
  RenderOptions options;
};

// Reads the arguments after the program's name.
RenderCommandLine read_render_command_line(int argc, const char* const* argv);
