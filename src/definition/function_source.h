// The function being plotted: the pieces of "curvplot.ini" when that file
// could be opened at the first sample, y = x*x otherwise.
#pragma once

constexpr const char* DEFINITION_FILE_NAME = "curvplot.ini";

struct FunctionAnswer {
  bool defined;  // false: f has no value at x, and value means nothing
  double value;
};

// Whether f is defined at x and its value there.
FunctionAnswer function_value(double x);

// A function that takes the place of the file and the parabola, for tests
// of the tracer; null restores the ordinary source.
using TestFunction = FunctionAnswer (*)(double x);
void set_test_function(TestFunction function);

// Closes the definition file, if open, and makes the next sample try to open
// it again, as at program start (for tests and tools that run several times).
void reset_function_source();
