#include "definition/function_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/extended.h"
#include "definition/definition_file.h"
#include "definition/definition_snapshot.h"
#include "definition/followed_file.h"
#include "files/absolute_name.h"

namespace {

// One definition file followed by its name, and the snapshot of it that the
// samples of a redraw answer from.
struct FunctionFile {
  const char* name;              // the definition file's name, as given
  const char* path;              // what is followed: the name made absolute, or the name itself
  char absolute[PATH_MAX];       // the name made absolute, when it could be
  FollowedFile followed;         // which file is read
  DefinitionSnapshot* snapshot;  // made at its first refresh; null: the plain scan
  ColumnScan columns;            // the last readings of many x at once
  bool columns_current;          // they answer the file as the last refresh found it
};

// Every function source of the run, in the order their curves are traced.
struct FunctionSource {
  bool tried_open;  // the names have been looked at since start (or reset)
  bool paths_made;  // each file's path has been made from its name since then
  TestFunction test_function;
  uint64_t changes;  // counts the changes of the names, the test function and the resets
  int count;         // files in use, 1 to MAX_FUNCTION_FILES
  FunctionFile files[MAX_FUNCTION_FILES];
};

FunctionSource source{
    false, false, nullptr,
    0,     1,     {{DEFINITION_FILE_NAME, nullptr, {}, {false, -1, {}, {}, false, false}, nullptr, {}, false}}};

FunctionAnswer parabola(double x) { return {true, static_cast<double>(Extended{x} * x)}; }

bool already_named(const char* name) {
  for (int i = 0; i < source.count; ++i)
    if (std::strcmp(source.files[i].name, name) == 0) return true;
  return false;
}

// What is left of the limits once a snapshot holds `taken` of them.
SnapshotLimits limits_left(SnapshotLimits limits, SnapshotLimits taken) {
  return {limits.bytes - std::min(limits.bytes, taken.bytes), limits.pieces - std::min(limits.pieces, taken.pieces)};
}

void forget_every_file() {
  for (FunctionFile& file : source.files) {
    forget_followed_file(file.followed);
    clear_snapshot(file.snapshot);
    file.columns_current = false;
  }
  source.tried_open = false;
  source.paths_made = false;
  ++source.changes;
}

// Makes each file's path from its name, against the working folder as it is
// now; a name that cannot be made absolute is followed as it stands.
void make_paths() {
  for (int i = 0; i < source.count; ++i) {
    FunctionFile& file = source.files[i];
    file.path = absolute_name(file.name, file.absolute) ? file.absolute : file.name;
  }
  source.paths_made = true;
}

// The snapshot holds the file, which is as it was when it was last read
// (one stat says so): nothing is opened, and it stands as it is.
bool held_unchanged(const FunctionFile& file, SnapshotLimits left) {
  const FollowedFile& followed = file.followed;
  return followed.in_use && snapshot_stands(file.snapshot, static_cast<uint64_t>(followed.stamp.size), left) &&
         followed_file_unchanged(followed, file.path);
}

}  // namespace

// Each name is looked at again at every redraw, so a file saved by renaming a
// new one into place, or created after start, is the one read. A file the
// snapshot holds whose stamp is unchanged (and settled) is not opened; any
// other is read, and the snapshot compares bytes, so a file replaced by one
// of the same content parses nothing.
// The snapshots' limits hold for all the files together: each file, in the
// order they are named, may take what the files before it left.
void refresh_function_source(RedrawCheck& check) {
  if (source.test_function != nullptr) return;
  source.tried_open = true;
  if (!source.paths_made) make_paths();
  SnapshotLimits left = SNAPSHOT_LIMITS;
  for (int i = 0; i < source.count && !redraw_must_end(check); ++i) {
    FunctionFile& file = source.files[i];
    if (file.snapshot == nullptr) file.snapshot = create_snapshot();
    file.columns_current = false;
    if (held_unchanged(file, left)) {
      left = limits_left(left, snapshot_holding(file.snapshot));
      continue;
    }
    if (!follow_file_by_name(file.followed, file.path)) continue;
    const bool readable = file.followed.fd >= 0;
    left = limits_left(
        left, readable ? make_snapshot(file.snapshot, file.followed.fd, left, check) : snapshot_holding(file.snapshot));
    if (!snapshot_needs_file(file.snapshot)) close_followed_file(file.followed);  // the snapshot holds it all
  }
}

void note_function_files_changed() {
  for (int i = 0; i < source.count; ++i) source.files[i].followed.read_again = true;
}

void release_function_files() {
  for (int i = 0; i < source.count; ++i) close_followed_file(source.files[i].followed);
}

void refresh_function_source() {
  RedrawCheck never = start_redraw_check(nullptr, nullptr);
  refresh_function_source(never);
}

namespace {

// The file of a source, open for a reading: a file whose answers need the
// file itself (too large for the snapshot) and whose descriptor the last
// redraw closed is opened again by its name for the reading alone, and
// closed when the reading is over.
struct FileReading {
  FunctionFile& file;
  bool reopened;
  explicit FileReading(FunctionFile& f) : file(f), reopened(false) {
    if (f.followed.fd < 0 && snapshot_needs_file(f.snapshot)) reopened = reopen_followed_file(f.followed, f.path);
  }
  ~FileReading() {
    if (reopened) close_followed_file(file.followed);
  }
  FileReading(const FileReading&) = delete;
  FileReading& operator=(const FileReading&) = delete;
  int fd() const { return file.followed.fd; }
};

}  // namespace

// A caller that samples before any redraw has refreshed the sources gets the
// files as they are at that first sample. The parabola stands in for a single
// file only: of several, the absent one draws nothing.
FunctionAnswer source_value(int index, double x) {
  if (index < 0 || index >= source.count) return {false, 0};
  if (source.test_function != nullptr) return index == 0 ? source.test_function(x) : FunctionAnswer{false, 0};
  if (!source.tried_open) refresh_function_source();
  FunctionFile& file = source.files[index];
  if (!file.followed.in_use) return source.count == 1 ? parabola(x) : FunctionAnswer{false, 0};
  const FileReading reading(file);
  return snapshot_value(file.snapshot, reading.fd(), x);
}

FunctionAnswer function_value(double x) { return source_value(0, x); }

namespace {

// The reading of x among the last readings of many x, when x is one of them.
bool reading_among_columns(const FunctionFile& file, double x, FunctionReading& reading) {
  const ColumnScan& scan = file.columns;
  if (!file.columns_current || x != x) return false;
  const auto place = std::lower_bound(scan.order.begin(), scan.order.end(), x,
                                      [&](int32_t i, double v) { return scan.xs[static_cast<size_t>(i)] < v; });
  if (place == scan.order.end() || scan.xs[static_cast<size_t>(*place)] != x) return false;
  reading = scan.readings[static_cast<size_t>(*place)];
  return true;
}

}  // namespace

// Only a file that is scanned keeps its readings for source_reading: one
// whose snapshot holds it answers any x at once.
const FunctionReading* source_readings(int index, const double* xs, int count, RedrawCheck& check) {
  if (index < 0 || index >= source.count) return nullptr;
  if (!source.tried_open) refresh_function_source();
  FunctionFile& file = source.files[index];
  ColumnScan& scan = file.columns;
  size_column_scan(scan, count);
  std::copy(xs, xs + count, scan.xs.begin());
  file.columns_current = false;
  if (source.test_function != nullptr || !file.followed.in_use) {
    for (int i = 0; i < count; ++i) {
      const FunctionAnswer answer = source_value(index, xs[i]);
      scan.readings[static_cast<size_t>(i)] = {answer.defined, answer.value, 0};
    }
    return scan.readings.data();
  }
  const FileReading reading(file);
  if (!snapshot_columns(file.snapshot, reading.fd(), scan, check)) return nullptr;
  file.columns_current = snapshot_scans(file.snapshot);
  return scan.readings.data();
}

// The piece is looked up apart from the value: this serves the title, not
// the samples of a redraw. A file that is scanned answers from the readings
// of the last redraw when x is one of their x.
FunctionReading source_reading(int index, double x) {
  FunctionReading cached;
  if (index >= 0 && index < source.count && source.test_function == nullptr &&
      reading_among_columns(source.files[index], x, cached))
    return cached;
  const FunctionAnswer answer = source_value(index, x);
  FunctionReading reading{answer.defined, answer.value, 0};
  if (!answer.defined || source.test_function != nullptr) return reading;
  FunctionFile& file = source.files[index];
  if (!file.followed.in_use) return reading;
  const FileReading open(file);
  reading.piece = snapshot_piece(file.snapshot, open.fd(), x);
  return reading;
}

double source_boundary_from(int index, double x) {
  if (index < 0 || index >= source.count || source.test_function != nullptr) return HUGE_VAL;
  if (!source.tried_open) refresh_function_source();
  const FunctionFile& file = source.files[index];
  return file.followed.in_use ? snapshot_boundary_from(file.snapshot, x) : HUGE_VAL;
}

bool source_scans(int index) {
  if (index < 0 || index >= source.count || source.test_function != nullptr) return false;
  const FunctionFile& file = source.files[index];
  return file.followed.in_use && snapshot_scans(file.snapshot);
}

void set_test_function(TestFunction function) {
  source.test_function = function;
  ++source.changes;
}

// Every part only grows, so their sum changes whenever one of them does.
uint64_t function_source_generation() {
  uint64_t generation = source.changes;
  for (const FunctionFile& file : source.files) generation += snapshot_version(file.snapshot);
  return generation;
}

void reset_function_source() { forget_every_file(); }

void set_definition_file_name(const char* name) { set_definition_file_names(&name, 1); }

void set_definition_file_names(const char* const* names, int count) {
  forget_every_file();
  if (names == nullptr) count = 0;
  source.count = 0;
  for (int i = 0; i < count && source.count < MAX_FUNCTION_FILES; ++i) {
    if (names[i] == nullptr || already_named(names[i])) continue;
    source.files[source.count++].name = names[i];
  }
  if (source.count == 0) source.files[source.count++].name = DEFINITION_FILE_NAME;
}

int function_source_count() { return source.count; }

const char* function_source_name(int index) {
  return index >= 0 && index < source.count ? source.files[index].name : nullptr;
}

const char* function_source_path(int index) {
  if (index < 0 || index >= source.count) return nullptr;
  if (!source.paths_made) make_paths();
  return source.files[index].path;
}
