// The function being plotted: the pieces of the definition file ("curvplot.ini"
// unless named otherwise), followed by its name from redraw to redraw; y = x*x
// while no regular file of that name has been seen. Each redraw takes one
// snapshot of the file, and all its samples answer from it.
#pragma once

constexpr const char* DEFINITION_FILE_NAME = "curvplot.ini";

struct FunctionAnswer {
  bool defined;  // false: f has no value at x, and value means nothing
  double value;
};

// Whether f is defined at x and its value there, from the last snapshot.
FunctionAnswer function_value(double x);

// A function that takes the place of the file and the parabola, for tests
// of the tracer; null restores the ordinary source.
using TestFunction = FunctionAnswer (*)(double x);
void set_test_function(TestFunction function);

// Closes the definition file, if open, and makes the next sample try to open
// it again, as at program start (for tests and tools that run several times).
void reset_function_source();

// The name of the definition file (default DEFINITION_FILE_NAME); the text
// must stay valid for the whole run. Takes effect at the next refresh.
void set_definition_file_name(const char* name);

// At the start of every redraw: when the name now refers to another regular
// file than the one open, that file takes its place; when the name is gone or
// names no regular file, the file open stays in use. Then takes the snapshot
// of the file's bytes that the redraw's samples answer from: an edit saved
// before this call is seen by the redraw; one saved later, by the next.
void refresh_function_source();
