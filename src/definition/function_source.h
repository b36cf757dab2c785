// The functions being plotted: one function source per definition file
// ("curvplot.ini" unless named otherwise, up to MAX_FUNCTION_FILES files),
// each the pieces of its file, followed by its name from redraw to redraw.
// Each redraw takes one snapshot of every file, and all its samples answer
// from them. A single file stands for y = x*x while no regular file of its
// name has been seen; one of several draws nothing then.
#pragma once

#include <cstdint>

#include "base/redraw_check.h"

constexpr const char* DEFINITION_FILE_NAME = "curvplot.ini";

// The most definition files one picture draws.
constexpr int MAX_FUNCTION_FILES = 8;

struct FunctionAnswer {
  bool defined;  // false: f has no value at x, and value means nothing
  double value;
};

// Whether the first file's f is defined at x and its value there, from the
// last snapshot.
FunctionAnswer function_value(double x);

// The same for the function of file `source` (0 to function_source_count() - 1);
// a source out of that range is defined nowhere.
FunctionAnswer source_value(int source, double x);

// An answer with the piece that gives it: its number in its file, counted
// from 1; 0 where no piece holds x, and for the parabola and a test function.
struct FunctionReading {
  bool defined;
  double value;
  int64_t piece;
};

// What source_value(source, x) answers, with the piece that answers it.
FunctionReading source_reading(int source, double x);

// The readings of function source `source` (0 to function_source_count() - 1)
// at count x, as source_reading gives each, in one go: a file beyond the
// snapshot's limits is read in one pass for all of them. The result stays
// valid until the next call for the same source; null when the check stopped
// the pass first. The last complete readings of a file beyond the limits also
// answer source_reading at those x, without reading the file again.
const FunctionReading* source_readings(int source, const double* xs, int count, RedrawCheck& check);

// The smallest x at or above x where the answers of file `source` may change
// from piece to piece: a bound of one of its pieces. +infinity when there is
// none, or when they are not known (the parabola, a test function, a file
// answered by the plain scan); callers then compare the pieces' numbers.
double source_boundary_from(int source, double x);

// Whether file `source` is answered by the scan of its text, each x reading
// the file again (a file beyond the snapshot's limits).
bool source_scans(int source);

// A count that changes whenever the functions may have: a file parsed again
// or let go, names set, a reset, a test function put in place. What is worked
// out from the functions' answers is kept while it stays the same.
uint64_t function_source_generation();

// A function that takes the place of the first file and the parabola, for
// tests of the tracer; null restores the ordinary source.
using TestFunction = FunctionAnswer (*)(double x);
void set_test_function(TestFunction function);

// Closes every definition file open, and makes the next sample try to open
// them again, as at program start (for tests and tools that run several times).
void reset_function_source();

// The name of the one definition file (default DEFINITION_FILE_NAME); the text
// must stay valid for the whole run. Takes effect at the next refresh.
void set_definition_file_name(const char* name);

// The names of the definition files, in the order their curves are traced:
// 1 to MAX_FUNCTION_FILES of them (none stands for DEFINITION_FILE_NAME;
// names past the limit are left out), a name given twice counting once. The
// texts must stay valid for the whole run. Closes the files open; takes effect
// at the next refresh. The snapshots' limits (SNAPSHOT_LIMITS) hold for all
// the files together, not for each.
void set_definition_file_names(const char* const* names, int count);

// How many function sources there are, and the name each one was given.
int function_source_count();
const char* function_source_name(int source);

// The path each source follows: its name made absolute against the working
// folder's path when the names are first looked at after they are set (or
// after a reset), so that a relative name goes on leading to the same place
// when the working folder is deleted and made again. The text stays valid
// until the names are set again.
const char* function_source_path(int source);

// At the start of every redraw, for every file in turn: when its name now
// refers to another regular file than the one open, that file takes its
// place; when the name is gone or names no regular file, the file open stays
// in use. Then takes the snapshot of the file's bytes that the redraw's
// samples answer from: an edit saved before this call is seen by the redraw;
// one saved later, by the next. A file whose stat shows it as it was at its
// last reading, long enough after its last change for its times to tell the
// next, is not read again (its snapshot stands), unless a change was noted.
// While a redraw works, its check is asked now and then; when it says the
// program ends, the snapshots left to take are not taken.
void refresh_function_source(RedrawCheck& check);
void refresh_function_source();

// Notes that the files may have changed (a watch said so): the next refresh
// reads every one of them, whatever its stat shows.
void note_function_files_changed();

// Closes every definition file a refresh left open for the redraw's samples,
// which a redraw does when it is over: between redraws no descriptor of a
// definition file is held, so that the file system that holds one can be
// unmounted. A file the snapshot holds, its pieces or only its bytes,
// answers on from it; one too large to hold is opened again for a reading
// between redraws, while its name leads to it, and draws nothing once its
// name is gone.
void release_function_files();
