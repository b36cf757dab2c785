// One redraw's view of the definition file: its bytes read once, its pieces
// parsed once per change of those bytes, every bound evaluated once, and an
// index of the intervals with the first-match rule already applied, so that a
// sample costs a search and one compiled expression, not a scan of the text.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "definition/function_source.h"
#include "expr/compiled.h"
#include "platform/text_file.h"

// Files up to this size are held in memory whole, and compared byte for byte
// with the last snapshot; a larger file is read in chunks at each snapshot and
// only its bounds and the places of its expression lines are kept.
constexpr off_t SNAPSHOT_MEMORY_CAP = off_t{64} << 20;
constexpr int SNAPSHOT_CHUNK_SIZE = 1 << 20;

// The most pieces a snapshot keeps, whatever the file's size: the pieces
// after them are read from the file's text, for an x that no kept piece holds.
constexpr size_t SNAPSHOT_PIECE_CAP = size_t{1} << 22;

// One range line and the expression line after it.
struct Piece {
  double lo, hi;               // the evaluated bounds (open ends as +-OPEN_BOUND)
  bool can_match;              // no lower-case x in the range line, and lo < hi
  bool has_expression;         // the file goes on after the range line
  bool compiled;               // its expression's program, in memory, stands for the line
  uint16_t expression_length;  // the characters kept of the expression line
  uint64_t expression_offset;  // where the expression line starts in the file
};

struct DefinitionSnapshot {
  off_t memory_cap;                    // 0 for SNAPSHOT_MEMORY_CAP; smaller in tests of the chunked road
  int chunk_size;                      // 0 for SNAPSHOT_CHUNK_SIZE
  size_t piece_cap;                    // 0 for SNAPSHOT_PIECE_CAP; smaller in tests of the pieces past it
  bool taken;                          // the pieces and the index describe `bytes`
  bool over_cap;                       // the file was larger than SNAPSHOT_MEMORY_CAP
  bool scan_only;                      // memory ran out: every x is answered by the text scan
  std::vector<char> bytes;             // the file at the last change (empty over the cap)
  std::vector<char> incoming;          // this snapshot's read, compared with bytes
  std::vector<Piece> pieces;           // in file order
  std::vector<Piece> incoming_pieces;  // over the cap: this snapshot's pieces
  std::vector<double> breakpoints;     // every bound of a piece that can match, sorted, once each
  // The piece that answers each region (-1 for none): region 2k is the open
  // interval below breakpoints[k] (above the one before), 2k + 1 the point
  // breakpoints[k] itself.
  std::vector<int32_t> winners;
  std::vector<int32_t> unpainted;            // scratch for building winners
  std::vector<CompiledExpression> programs;  // per piece; compiled for the winners only
  std::vector<Instruction> pool;
  std::vector<char> chunk;  // over the cap: the read buffer
  int32_t last_region;      // the region of the last sample, tried first
  int32_t cached_piece;     // over the cap: the piece whose line is in `line`
  char line[256];           // over the cap: that expression line
  uint64_t rest_offset;     // where the first piece not kept begins; NO_REST when every piece is kept
  TextFile rest;            // reads the pieces not kept
};

constexpr uint64_t NO_REST = ~uint64_t{0};

// Takes the snapshot of the open file `fd`: reads it once, up to the size it
// has now, and rebuilds the pieces and the index only when its bytes differ
// from the last snapshot's. Allocates nothing when they are the same.
void take_snapshot(DefinitionSnapshot& snapshot, int fd);

// Forgets the snapshot, so that the next one parses whatever it reads.
void clear_snapshot(DefinitionSnapshot& snapshot);

// The answer of the first piece that holds x, as scan_definition gives it.
// In memory the answer needs no file access; over the cap the expression
// line of the answering piece is read from the file when it changes.
FunctionAnswer snapshot_value(DefinitionSnapshot& snapshot, int fd, double x);
