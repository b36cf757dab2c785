// The function being plotted: the pieces of "curvplot.ini" when that file
// could be opened at the first redraw, y = x*x otherwise. Each redraw takes
// one snapshot of the file, and all its samples answer from it.
#pragma once

constexpr const char* DEFINITION_FILE_NAME = "curvplot.ini";

struct FunctionAnswer {
  bool defined;  // false: f has no value at x, and value means nothing
  double value;
};

// Called at the start of every redraw: opens the file on first use and takes
// the snapshot of its bytes that the redraw's samples answer from. An edit
// saved before this call is seen by the redraw; one saved later, by the next.
void refresh_function_source();

// Whether f is defined at x and its value there, from the last snapshot.
FunctionAnswer function_value(double x);

// A function that takes the place of the file and the parabola, for tests
// of the tracer; null restores the ordinary source.
using TestFunction = FunctionAnswer (*)(double x);
void set_test_function(TestFunction function);

// Closes the definition file, if open, and makes the next sample try to open
// it again, as at program start (for tests and tools that run several times).
void reset_function_source();
