// One redraw's view of a definition file: the whole file held in memory, its
// pieces parsed once per change of its bytes, every bound evaluated once, an
// index of the intervals with the first-match rule already applied, and the
// expression of every answering piece compiled, so that a sample costs a
// search and one compiled program. A file beyond the limits (its size, its
// number of pieces, memory that runs out) is answered by the plain scan of
// its text, the file's own rule, instead: of the bytes held when only its
// pieces are too many, of the file when it is too large.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/redraw_check.h"
#include "definition/definition_file.h"
#include "definition/function_source.h"

// What a snapshot may hold: the file's bytes and its pieces.
struct SnapshotLimits {
  uint64_t bytes;
  size_t pieces;
};

// The limits of the snapshots of one picture, shared by all of its files.
constexpr SnapshotLimits SNAPSHOT_LIMITS{uint64_t{128} << 20, size_t{1} << 22};

struct DefinitionSnapshot;  // private to the module

// A snapshot that holds nothing yet; null when memory ran out, and a null
// snapshot answers every x by the plain scan.
DefinitionSnapshot* create_snapshot();
void destroy_snapshot(DefinitionSnapshot* snapshot);

// Takes the snapshot of the open file fd: reads it once, up to the size it
// has now, and rebuilds the pieces, the index and the programs only when its
// bytes differ from the last snapshot's; allocates nothing when they are the
// same. Returns how much of the limits it holds, so that files sharing limits
// can pass on the rest: {0, 0} for a file larger than limits.bytes or when
// memory ran out; no pieces for a file of more pieces than limits.pieces,
// whose bytes are kept only to tell whether the next snapshot differs.
// The check is asked every so many pieces and chunks, and only its telling
// the program to end stops the snapshot (which then holds nothing).
SnapshotLimits make_snapshot(DefinitionSnapshot* snapshot, int fd, SnapshotLimits limits, RedrawCheck& check);
SnapshotLimits make_snapshot(DefinitionSnapshot* snapshot, int fd, SnapshotLimits limits);

// How much of the limits the snapshot holds now, as make_snapshot last said.
SnapshotLimits snapshot_holding(const DefinitionSnapshot* snapshot);

// Whether the snapshot, made of a file of `size` bytes, holds them and would
// stand as it is under these limits: a make_snapshot of the same bytes would
// change nothing, and the answers need no file.
bool snapshot_stands(const DefinitionSnapshot* snapshot, uint64_t size, SnapshotLimits limits);

// Forgets the snapshot, so that the next one parses whatever it reads.
void clear_snapshot(DefinitionSnapshot* snapshot);

// The answer of the first piece that holds x, as scan_definition gives it.
FunctionAnswer snapshot_value(DefinitionSnapshot* snapshot, int fd, double x);

// The number of that piece, counted from 1 in file order; 0 when none holds x.
int64_t snapshot_piece(DefinitionSnapshot* snapshot, int fd, double x);

// A count that grows whenever what the snapshot answers may have changed: its
// bytes were parsed again, or it let them go.
uint64_t snapshot_version(const DefinitionSnapshot* snapshot);

// Whether the snapshot answers by the scan of the file's text (a file beyond
// the limits, or a null snapshot).
bool snapshot_scans(const DefinitionSnapshot* snapshot);

// Whether its answers need the file itself: a file the snapshot holds in
// full, pieces or bytes only, is answered from memory, without the file.
bool snapshot_needs_file(const DefinitionSnapshot* snapshot);

// Every column of the scan answered as snapshot_value and snapshot_piece
// answer each x alone: from the snapshot when it holds the file, by one pass
// over the file's text when it scans it. False when the check stopped the pass.
bool snapshot_columns(DefinitionSnapshot* snapshot, int fd, ColumnScan& scan, RedrawCheck& check);

// The smallest bound of a piece that can match at or above x: the pieces'
// answers change only there. +infinity when there is none, or when every x is
// answered by the plain scan, whose bounds are not held.
double snapshot_boundary_from(const DefinitionSnapshot* snapshot, double x);
