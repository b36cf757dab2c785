/*
 * Follows the plotter's command line from its arguments to the exit status without starting the
 * plotter. parse turns a list of arguments into a CommandLine, whose action, files, size or
 * problem the table tests compare row by row. For the actions that end the program at once, finish
 * and finish_to_memory hand that CommandLine to finish_command_line with streams in memory, so
 * that its status and both outputs can be compared as text. The last test swaps in an output that
 * cannot be written.
 */
#include "interaction/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Taken by value so that the program name can be put in front as argument 0, where a real argv has
// it.
CommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "curvplot");
  return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

// A file named again keeps its first place and counts once: ten arguments naming eight different
// files pass, while a ninth different name is an error. The file column is null for HELP and
// VERSION, where it is not read.
TEST(command_line, arguments_and_what_they_ask_for) {
  struct Row {
    std::vector<const char*> arguments;
    ArgumentAction action;
    bool ask;
    const char* file;  // RUN: the definition files, one space between; USAGE_ERROR: the problem
  } rows[] = {
      {{}, ArgumentAction::RUN, false, ""},
      {{"mine.ini"}, ArgumentAction::RUN, false, "mine.ini"},
      {{"--ask"}, ArgumentAction::RUN, true, ""},
      {{"--ask", "dir/f.ini"}, ArgumentAction::RUN, true, "dir/f.ini"},
      {{"f.ini", "--ask"}, ArgumentAction::RUN, true, "f.ini"},
      {{"--", "--ask"}, ArgumentAction::RUN, false, "--ask"},
      {{"-"}, ArgumentAction::RUN, false, "-"},
      {{"--help"}, ArgumentAction::HELP, false, nullptr},
      {{"f.ini", "--version", "--bogus"}, ArgumentAction::VERSION, false, nullptr},
      {{"--bogus", "--help"}, ArgumentAction::USAGE_ERROR, false, "unknown option '--bogus'"},
      {{"-h"}, ArgumentAction::HELP, false, nullptr},
      {{"--", "-h"}, ArgumentAction::RUN, false, "-h"},
      {{"--ask=1"}, ArgumentAction::USAGE_ERROR, false, "option '--ask' takes no value"},
      {{"--ask", "--ask"}, ArgumentAction::USAGE_ERROR, false, "option '--ask' is given twice"},
      {{"--as"}, ArgumentAction::USAGE_ERROR, false, "unknown option '--as'"},
      {{"a.ini", "--ask", "b.ini", "a.ini"}, ArgumentAction::RUN, true, "a.ini b.ini"},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "1", "8"}, ArgumentAction::RUN, false, "1 2 3 4 5 6 7 8"},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, ArgumentAction::USAGE_ERROR, false, "more than 8 FILEs: '9'"},
      {{""}, ArgumentAction::USAGE_ERROR, false, "the FILE name is empty"},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const char* argument : row.arguments) joined += std::string("'") + argument + "' ";
    SCOPED_TRACE(joined);
    const CommandLine command = parse(row.arguments);
    EXPECT_EQ(command.action, row.action);
    // Compared for every action: after an error ask reads false, even for --ask --ask, where the
    // first one was well formed.
    EXPECT_EQ(command.ask, row.ask);
    if (row.action == ArgumentAction::RUN) {
      std::string files;
      for (const char* file : command.files) files += (files.empty() ? "" : " ") + std::string(file);
      EXPECT_EQ(files, row.file);
    }
    if (row.action == ArgumentAction::USAGE_ERROR) {
      EXPECT_EQ(command.problem, row.file);
    }
  }
}

// What finish_command_line writes, on streams in memory.
struct Finished {
  // The exit status; out stays empty unless finish_to_memory fills it.
  int status;
  std::string out, err;
};

// Collects only the error text; out stays open and belongs to the caller, who may pass a stream
// that is not in memory.
Finished finish(const CommandLine& command, std::FILE* out) {
  char* err_text = nullptr;
  size_t err_size = 0;
  std::FILE* err = open_memstream(&err_text, &err_size);
  const int status = finish_command_line(command, "1.2.3", out, err);
  // The memory stream sets err_text and completes the text only on a flush or close, so the close
  // comes before the copy; the buffer is then ours to free.
  std::fclose(err);
  Finished finished{status, {}, err_text};
  std::free(err_text);
  return finished;
}

Finished finish_to_memory(const CommandLine& command) {
  char* out_text = nullptr;
  size_t out_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  Finished finished = finish(command, out);
  // Closed here for the same reason, since finish leaves it open: out_text is still null until
  // then.
  std::fclose(out);
  finished.out = out_text;
  std::free(out_text);
  return finished;
}

// --size gives the picture its size and makes it follow the window; a size
// out of range or not WIDTHxHEIGHT is a usage error naming the range.
TEST(command_line, size_takes_a_picture_size) {
  // The limits themselves are allowed: 64x48 and 8192x8192 pass, while 63x48, 64x47 and 8193x100
  // fail. A value starting with a dash, as -64x48, is still read as the size and refused as one,
  // not taken for an unknown option.
  struct Row {
    std::vector<const char*> arguments;
    bool ok;
    PictureSize size;
  } rows[] = {
      {{}, true, {640, 480}},
      {{"--size", "1920x1080", "f.ini"}, true, {1920, 1080}},
      {{"--size=64x48"}, true, {64, 48}},
      {{"--size", "8192x8192"}, true, {8192, 8192}},
      {{"--size", "63x48"}, false, {}},
      {{"--size", "64x47"}, false, {}},
      {{"--size", "8193x100"}, false, {}},
      {{"--size", "1920"}, false, {}},
      {{"--size", "1920x1080x1"}, false, {}},
      {{"--size", "-64x48"}, false, {}},
      {{"--size", "0x0"}, false, {}},
      {{"--size", ""}, false, {}},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const char* argument : row.arguments) joined += std::string("'") + argument + "' ";
    SCOPED_TRACE(joined);
    const CommandLine command = parse(row.arguments);
    if (row.ok) {
      EXPECT_EQ(command.action, ArgumentAction::RUN);
      // Each accepted row that has arguments includes --size, so having arguments stands for being
      // sized; the empty row gets the default 640x480 with sized false.
      EXPECT_EQ(command.sized, !row.arguments.empty());
      EXPECT_EQ(command.size.width, row.size.width);
      EXPECT_EQ(command.size.height, row.size.height);
    } else {
      EXPECT_EQ(command.action, ArgumentAction::USAGE_ERROR);
      EXPECT_EQ(command.problem, "--size: must be WIDTHxHEIGHT, WIDTH from 64 to 8192 and HEIGHT from 48 to 8192");
    }
  }
}

TEST(command_line, help_version_and_usage_errors_print_and_give_their_status) {
  const Finished help = finish_to_memory(parse({"--help"}));
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, COMMAND_LINE_HELP);
  EXPECT_EQ(help.err, "");
  const Finished version = finish_to_memory(parse({"--version"}));
  EXPECT_EQ(version.status, 0);
  // Only the first line is compared whole; the notice below it is searched for fragments, so its
  // other wording may change.
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "curvplot 1.2.3");
  EXPECT_NE(version.out.find("Copyright (C) "), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("the curvplot authors"), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("MIT"), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("NO WARRANTY"), std::string::npos) << version.out;
  const Finished bogus = finish_to_memory(parse({"--bogus"}));
  EXPECT_EQ(bogus.status, USAGE_ERROR_STATUS);
  EXPECT_EQ(bogus.out, "");
  EXPECT_EQ(bogus.err,
            "curvplot: unknown option '--bogus'\n"
            "Try 'curvplot --help' for more information.\n");
}

TEST(command_line, a_failed_write_of_the_help_is_a_failure) {
  // On Linux this device opens normally but refuses the data with a "no space" error. Small output
  // sits in the stream's buffer first, so the failure shows only if finish_command_line flushes
  // before it settles the status.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // The same stream serves both options, so finish_command_line must not close it.
    const Finished finished = finish(parse({option}), full);
    EXPECT_EQ(finished.status, USAGE_ERROR_STATUS);
    EXPECT_NE(finished.err.find("cannot write standard output"), std::string::npos) << finished.err;
  }
  std::fclose(full);
}

}  // namespace
