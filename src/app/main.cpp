// The plotter's entry point: the start-up and key loop over the SDL window.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "console/standard_streams.h"
#include "definition/function_source.h"
#include "files/change_watch.h"
#include "interaction/command_line.h"
#include "interaction/main_loop.h"
#include "interaction/program_state.h"
#include "interaction/save_view.h"
#include "interaction/title.h"
#include "interaction/view.h"
#include "pictures/png_picture.h"
#include "window/sdl_window.h"

namespace {

static_assert(MAX_FUNCTION_FILES <= MAX_WATCHED_NAMES, "the change watch follows every definition file");

// The program's watch of its definition files, which the window waits on.
ChangeWatch changes;

// The window's title: how many functions, the view and grid, and the point
// under the pointer.
void read_out_view(bool on_picture, int px, int py, char* out, size_t size) {
  format_read_out(view, on_picture, px, py, out, size);
}

// Key s: the picture as shown, as a PNG and an SVG in the current folder.
const char* save_view_in_current_folder(void*) {
  static char title[TITLE_SIZE];
  save_view(write_png, std::time(nullptr), title, sizeof title);
  return title;
}

// The questions are asked in the window when a person is there to answer:
// standard input is a terminal, or --ask says so. A script's answers on a
// pipe or a file are read as they come. A job started in the background
// would be stopped by reading its terminal: only the window answers then.
AnswerSource choose_answer_source(bool ask) {
  if (isatty(STDIN_FILENO) != 0) {
    return in_background_of_terminal(STDIN_FILENO) ? AnswerSource::WINDOW : AnswerSource::WINDOW_AND_TERMINAL;
  }
  return ask ? AnswerSource::WINDOW : AnswerSource::STANDARD_INPUT;
}

// Ends the program the way the system's break key ends a console program:
// killed by SIGINT, with nothing of the program running afterwards.
[[noreturn]] void end_by_break() {
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(BREAK_STATUS);  // only if SIGINT could not end the process
}

}  // namespace

int main(int argc, char** argv) {
  if (!guard_standard_descriptors()) return EXIT_FAILURE;
  const CommandLine command = parse_command_line(argc, argv);
  if (command.action != ArgumentAction::RUN) {
    const int status = finish_command_line(command, CURVPLOT_VERSION, stdout, stderr);
    return status == 0 && !finish_standard_output("curvplot") ? USAGE_ERROR_STATUS : status;
  }
  // A prompt written to a closed pipe fails like any other write to an
  // unwritable standard output, which the questions do without; so does a
  // write to an X server that is gone, which then ends the program its own way.
  std::signal(SIGPIPE, SIG_IGN);
  reset_program_state(command.size);
  set_definition_file_names(command.files.data(), static_cast<int>(command.files.size()));
  const char* followed[MAX_FUNCTION_FILES];
  for (int i = 0; i < function_source_count(); ++i) followed[i] = function_source_path(i);
  start_change_watch(changes, followed, function_source_count());
  const AnswerSource answers = choose_answer_source(command.ask);
  Platform platform = sdl_window_platform(read_out_view, &changes, answers, command.sized);
  platform.save_view = save_view_in_current_folder;
  const int status = main_loop(platform);
  if (status == BREAK_STATUS) end_by_break();
  return status;
}
