#include "definition/definition_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "definition/definition_file.h"
#include "expr/compiled.h"
#include "files/text_file.h"
#include "files/text_line.h"

namespace {

constexpr int32_t NO_PIECE = -1;

// An unchanged file is compared with the held bytes a chunk at a time.
constexpr size_t COMPARE_CHUNK_SIZE = size_t{1} << 20;

// One range line and the expression line after it.
struct Piece {
  RangeBounds range;
  bool has_expression;         // the file goes on after the range line
  uint16_t expression_length;  // the characters kept of the expression line
  uint64_t expression_offset;  // where the expression line starts in the file
};

}  // namespace

struct DefinitionSnapshot {
  uint64_t version;                 // counts the changes of what the snapshot answers
  bool held;                        // the pieces, the index and the programs describe `bytes`
  bool scanned;                     // beyond the limits: every x is answered by the plain scan
  size_t more_pieces_than;          // scanned while bytes are held: the pieces limit the file passes
  std::vector<char> bytes;          // the file at the last change
  std::vector<char> compared;       // a chunk of this snapshot's read, compared with bytes
  std::vector<Piece> pieces;        // in file order
  std::vector<double> breakpoints;  // every bound of a piece that can match, sorted, once each
  // The piece that answers each region (-1 for none): region 2k is the open
  // interval below breakpoints[k] (above the one before), 2k + 1 the point
  // breakpoints[k] itself.
  std::vector<int32_t> winners;
  std::vector<int32_t> unpainted;            // scratch for building winners
  std::vector<CompiledExpression> programs;  // per piece; compiled for the winners only
  std::vector<Instruction> pool;
  int32_t last_region;  // the region of the last sample, tried first
};

namespace {

// The reader of the plain scan; samples are answered one at a time.
TextFile scanner{-1, false, false, 0, 0, 0, {}, nullptr, 0};

// The reader of the plain scan: over the bytes held, when the snapshot holds
// the file's bytes but not its pieces (more of them than the limit), or else
// over the file itself.
TextFile& scanner_of(const DefinitionSnapshot* snapshot, int fd) {
  const bool held = snapshot != nullptr && snapshot->held;
  scanner.fd = fd;
  read_text_file_from(scanner, held ? snapshot->bytes.data() : nullptr, held ? snapshot->bytes.size() : 0);
  return scanner;
}

FunctionAnswer plain_scan(const DefinitionSnapshot* snapshot, int fd, double x, int64_t* piece = nullptr) {
  return scan_definition(scanner_of(snapshot, fd), x, piece);
}

bool can_match(const Piece& piece) { return !piece.range.holds_x && piece.range.lo < piece.range.hi; }

// The pieces or chunks of work between two questions to the check.
constexpr size_t WORK_BETWEEN_CHECKS = 4096;

// Whether the check, asked now and then during a long piece of work, says
// that the program ends: the work then stops, and its caller tells why from
// the check's verdict.
bool told_to_end(RedrawCheck& check, size_t done) { return done % WORK_BETWEEN_CHECKS == 0 && redraw_must_end(check); }

// Cuts the bytes into lines by the text-mode line rule, range lines and
// expression lines in turn; false when there are more pieces than `cap` (or
// the check ended it).
bool split_pieces(const std::vector<char>& bytes, std::vector<Piece>& pieces, size_t cap, RedrawCheck& check) {
  pieces.clear();
  const long n = before_end_mark(bytes.data(), static_cast<long>(bytes.size()));
  char text[TEXT_LINE_CAPACITY];
  TextLine line;
  long lines = 0;
  for (long p = 0; p < n; ++lines) {
    if (lines % 2 == 0 && pieces.size() == cap) return false;
    if (told_to_end(check, static_cast<size_t>(lines))) return false;
    const long start = p;
    start_text_line(line, text, TEXT_LINE_CAPACITY);
    bool ended;
    p += add_to_text_line(line, bytes.data() + p, n - p, ended);
    const int length = end_text_line(line, ended);
    if (lines % 2 == 0) {
      pieces.push_back(Piece{read_range_line(text), false, 0, 0});
    } else {
      pieces.back().has_expression = true;
      pieces.back().expression_length = static_cast<uint16_t>(length);
      pieces.back().expression_offset = static_cast<uint64_t>(start);
    }
  }
  return true;
}

// Reads up to `size` bytes from offset into buffer; returns how many were
// read (fewer when the file shrank or a read failed, which ends it).
size_t read_at(int fd, char* buffer, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Reads the file's first `size` bytes into the held ones a chunk at a time,
// asking the check between; returns how many were read (fewer when the file
// shrank, a read failed or the check ended it).
size_t read_whole(DefinitionSnapshot& s, int fd, size_t size, RedrawCheck& check) {
  constexpr size_t READ_CHUNK = size_t{8} << 20;
  size_t done = 0;
  while (done < size && !redraw_must_end(check)) {
    const size_t wanted = std::min(size - done, READ_CHUNK);
    const size_t got = read_at(fd, s.bytes.data() + done, wanted, static_cast<off_t>(done));
    done += got;
    if (got < wanted) break;
  }
  return done;
}

// The file's first `size` bytes are the held ones, read a chunk at a time.
bool same_bytes(DefinitionSnapshot& s, int fd, size_t size, RedrawCheck& check) {
  if (!s.held || s.bytes.size() != size) return false;
  s.compared.resize(std::min(size, COMPARE_CHUNK_SIZE));
  for (size_t offset = 0; offset < size;) {
    if (redraw_must_end(check)) return false;
    const size_t wanted = std::min(size - offset, COMPARE_CHUNK_SIZE);
    if (read_at(fd, s.compared.data(), wanted, static_cast<off_t>(offset)) != wanted) return false;
    if (std::memcmp(s.compared.data(), s.bytes.data() + offset, wanted) != 0) return false;
    offset += wanted;
  }
  return true;
}

// The index of v among the breakpoints, which hold it.
long breakpoint_index(const std::vector<double>& breakpoints, double v) {
  return std::lower_bound(breakpoints.begin(), breakpoints.end(), v) - breakpoints.begin();
}

// The first unpainted region from r on (regions past the end count as one).
int32_t first_unpainted(std::vector<int32_t>& unpainted, int32_t r) {
  while (unpainted[static_cast<size_t>(r)] != r) {
    const int32_t next = unpainted[static_cast<size_t>(unpainted[static_cast<size_t>(r)])];
    unpainted[static_cast<size_t>(r)] = next;
    r = next;
  }
  return r;
}

// The elements one step of the breakpoints' sort sorts or merges at most
// before the check is asked again: some milliseconds' work.
constexpr size_t SORT_RUN = size_t{1} << 16;

// Sorts the breakpoints a run at a time, then merges the runs pairwise,
// asking the check between the steps, so that millions of them never keep
// the program from ending; false when the check ended it. Equal values may
// end in another order than one sort gives, which changes nothing: the
// bounds that can match are no NaNs, and -0 and 0 are the same breakpoint.
bool sort_breakpoints(std::vector<double>& b, RedrawCheck& check) {
  const size_t n = b.size();
  for (size_t start = 0; start < n; start += SORT_RUN) {
    if (redraw_must_end(check)) return false;
    std::sort(b.begin() + static_cast<long>(start), b.begin() + static_cast<long>(std::min(n, start + SORT_RUN)));
  }
  for (size_t width = SORT_RUN; width < n; width *= 2) {
    for (size_t start = 0; start + width < n; start += 2 * width) {
      if (redraw_must_end(check)) return false;
      const auto first = b.begin() + static_cast<long>(start);
      std::inplace_merge(first, first + static_cast<long>(width),
                         b.begin() + static_cast<long>(std::min(n, start + 2 * width)));
    }
  }
  return true;
}

// Gives each region the first piece in file order that covers it: each piece
// paints the regions of its open interval that no earlier piece painted.
// False when the check ended it.
bool build_index(DefinitionSnapshot& s, RedrawCheck& check) {
  s.breakpoints.clear();
  for (const Piece& piece : s.pieces)
    if (can_match(piece)) {
      s.breakpoints.push_back(piece.range.lo);
      s.breakpoints.push_back(piece.range.hi);
    }
  if (!sort_breakpoints(s.breakpoints, check)) return false;
  s.breakpoints.erase(std::unique(s.breakpoints.begin(), s.breakpoints.end()), s.breakpoints.end());
  const auto regions = static_cast<int32_t>(2 * s.breakpoints.size() + 1);
  s.winners.assign(static_cast<size_t>(regions), NO_PIECE);
  s.unpainted.resize(static_cast<size_t>(regions) + 1);
  for (int32_t r = 0; r <= regions; ++r) s.unpainted[static_cast<size_t>(r)] = r;
  int32_t left = regions;
  for (size_t p = 0; p < s.pieces.size() && left > 0; ++p) {
    if (told_to_end(check, p)) return false;
    const Piece& piece = s.pieces[p];
    if (!can_match(piece)) continue;
    const auto last = static_cast<int32_t>(2 * breakpoint_index(s.breakpoints, piece.range.hi));
    int32_t r =
        first_unpainted(s.unpainted, static_cast<int32_t>(2 * breakpoint_index(s.breakpoints, piece.range.lo) + 2));
    for (; r <= last; r = first_unpainted(s.unpainted, r + 1)) {
      s.winners[static_cast<size_t>(r)] = static_cast<int32_t>(p);
      s.unpainted[static_cast<size_t>(r)] = r + 1;
      --left;
    }
  }
  s.last_region = 0;
  return true;
}

// Compiles the expression line of every piece that answers some region;
// false when one does not fit a program (or the check ended it).
bool compile_winners(DefinitionSnapshot& s, RedrawCheck& check) {
  s.pool.clear();
  s.programs.assign(s.pieces.size(), CompiledExpression{CompiledKind::FAILS, 0, 0, 0, 0});
  std::vector<bool> done(s.pieces.size(), false);
  char line[TEXT_LINE_CAPACITY];
  for (size_t w = 0; w < s.winners.size(); ++w) {
    if (told_to_end(check, w)) return false;
    const int32_t p = s.winners[w];
    if (p < 0 || done[static_cast<size_t>(p)]) continue;
    done[static_cast<size_t>(p)] = true;
    const Piece& piece = s.pieces[static_cast<size_t>(p)];
    if (!piece.has_expression) continue;
    std::memcpy(line, s.bytes.data() + piece.expression_offset, piece.expression_length);
    line[piece.expression_length] = '\0';
    const CompileResult compiled = compile_expression(line, s.pool);
    if (!compiled.fits) return false;
    s.programs[static_cast<size_t>(p)] = compiled.expression;
  }
  return true;
}

// The region of x, which is not a NaN: tried first is the last sample's,
// since a redraw's samples run from left to right.
int32_t region_of(DefinitionSnapshot& s, double x) {
  const std::vector<double>& b = s.breakpoints;
  const auto count = static_cast<int32_t>(b.size());
  const int32_t r = s.last_region;
  const int32_t k = r / 2;
  if (r % 2 == 1) {
    if (x == b[static_cast<size_t>(k)]) return r;
  } else if ((k == 0 || b[static_cast<size_t>(k - 1)] < x) && (k == count || x < b[static_cast<size_t>(k)])) {
    return r;
  }
  const auto at = static_cast<int32_t>(breakpoint_index(b, x));
  s.last_region = at < count && b[static_cast<size_t>(at)] == x ? 2 * at + 1 : 2 * at;
  return s.last_region;
}

// Lets go of everything a snapshot holds but its bytes.
void release_pieces(DefinitionSnapshot& s) {
  std::vector<Piece>().swap(s.pieces);
  std::vector<double>().swap(s.breakpoints);
  std::vector<int32_t>().swap(s.winners);
  std::vector<int32_t>().swap(s.unpainted);
  std::vector<CompiledExpression>().swap(s.programs);
  std::vector<Instruction>().swap(s.pool);
}

void release_memory(DefinitionSnapshot& s) {
  if (s.held || !s.scanned) ++s.version;
  release_pieces(s);
  std::vector<char>().swap(s.bytes);
  std::vector<char>().swap(s.compared);
  s.held = false;
}

SnapshotLimits holding(const DefinitionSnapshot& s) { return {s.bytes.size(), s.pieces.size()}; }

// Held bytes stand under the limits of this snapshot, which may differ from
// the last one's: the pieces held fit them, or the file would pass them too.
bool stands_within(const DefinitionSnapshot& s, SnapshotLimits limits) {
  return s.scanned ? limits.pieces <= s.more_pieces_than : s.pieces.size() <= limits.pieces;
}

// Reads the whole file, then parses, indexes and compiles it; a file of more
// pieces than the limit, or with a line no program fits, keeps only its bytes
// (to tell the next snapshot whether it changed) and is scanned.
SnapshotLimits read_whole_snapshot(DefinitionSnapshot& s, int fd, size_t size, SnapshotLimits limits,
                                   RedrawCheck& check) {
  ++s.version;
  s.held = false;
  if (size > s.bytes.capacity()) std::vector<char>().swap(s.bytes);  // never the old and new bytes at once
  s.bytes.resize(size);
  s.bytes.resize(read_whole(s, fd, size, check));
  s.compared.resize(std::min(s.bytes.size(), COMPARE_CHUNK_SIZE));  // so that an unchanged read allocates nothing
  s.held = true;
  s.scanned = !split_pieces(s.bytes, s.pieces, limits.pieces, check);
  s.more_pieces_than = limits.pieces;
  if (!s.scanned) {
    s.scanned = !build_index(s, check) || !compile_winners(s, check);
    if (s.scanned) s.more_pieces_than = SIZE_MAX;  // no limit lets in a line that no program fits
  }
  if (s.scanned) release_pieces(s);
  return holding(s);
}

// Lets go of everything and leaves the file to the scan.
SnapshotLimits leave_to_scan(DefinitionSnapshot& s) {
  release_memory(s);
  s.scanned = true;
  return {0, 0};
}

}  // namespace

DefinitionSnapshot* create_snapshot() { return new (std::nothrow) DefinitionSnapshot{}; }

void destroy_snapshot(DefinitionSnapshot* snapshot) { delete snapshot; }

// Memory that runs out while the snapshot is built gives no abort: what was
// built is let go, and until a later snapshot succeeds every x is answered
// by the plain scan of the file, which needs no memory of its own.
// A snapshot that the check ended holds nothing: the program ends, or, if
// it goes on, the next snapshot starts afresh.
SnapshotLimits make_snapshot(DefinitionSnapshot* snapshot, int fd, SnapshotLimits limits, RedrawCheck& check) {
  if (snapshot == nullptr) return {0, 0};
  DefinitionSnapshot& s = *snapshot;
  struct stat status;
  const off_t size = fstat(fd, &status) == 0 && status.st_size > 0 ? status.st_size : 0;
  if (static_cast<uint64_t>(size) > limits.bytes) return leave_to_scan(s);
  try {
    const bool same = same_bytes(s, fd, static_cast<size_t>(size), check) && stands_within(s, limits);
    const SnapshotLimits held =
        same ? holding(s) : read_whole_snapshot(s, fd, static_cast<size_t>(size), limits, check);
    return check.verdict == RedrawVerdict::END ? leave_to_scan(s) : held;
  } catch (const std::bad_alloc&) {
    return leave_to_scan(s);
  }
}

SnapshotLimits make_snapshot(DefinitionSnapshot* snapshot, int fd, SnapshotLimits limits) {
  RedrawCheck never = start_redraw_check(nullptr, nullptr);
  return make_snapshot(snapshot, fd, limits, never);
}

SnapshotLimits snapshot_holding(const DefinitionSnapshot* snapshot) {
  return snapshot == nullptr ? SnapshotLimits{0, 0} : holding(*snapshot);
}

bool snapshot_stands(const DefinitionSnapshot* snapshot, uint64_t size, SnapshotLimits limits) {
  if (snapshot == nullptr || !snapshot->held || snapshot->bytes.size() != size || size > limits.bytes) return false;
  return stands_within(*snapshot, limits);
}

void clear_snapshot(DefinitionSnapshot* snapshot) {
  if (snapshot == nullptr) return;
  release_memory(*snapshot);
  snapshot->scanned = false;
}

namespace {

// The answer at x of a snapshot that holds its file, with the answering
// piece: one search of the regions for both.
FunctionReading held_reading(DefinitionSnapshot& s, double x) {
  if (!s.held || x != x) return {false, 0, 0};
  const int32_t p = s.winners[static_cast<size_t>(region_of(s, x))];
  if (p < 0) return {false, 0, 0};
  const int64_t piece = p + int64_t{1};
  if (!s.pieces[static_cast<size_t>(p)].has_expression) return {true, 0, piece};
  const CompiledValue v = run_compiled(s.programs[static_cast<size_t>(p)], s.pool.data(), x);
  return {true, v.ok ? v.value : 0, piece};
}

}  // namespace

// The same search as held_reading's, written out: this is the cost of every
// sample, which a reading's piece would add to.
FunctionAnswer snapshot_value(DefinitionSnapshot* snapshot, int fd, double x) {
  if (snapshot == nullptr || snapshot->scanned) return plain_scan(snapshot, fd, x);
  DefinitionSnapshot& s = *snapshot;
  if (!s.held || x != x) return {false, 0};
  const int32_t p = s.winners[static_cast<size_t>(region_of(s, x))];
  if (p < 0) return {false, 0};
  if (!s.pieces[static_cast<size_t>(p)].has_expression) return {true, 0};
  const CompiledValue v = run_compiled(s.programs[static_cast<size_t>(p)], s.pool.data(), x);
  return {true, v.ok ? v.value : 0};
}

uint64_t snapshot_version(const DefinitionSnapshot* snapshot) { return snapshot == nullptr ? 0 : snapshot->version; }

double snapshot_boundary_from(const DefinitionSnapshot* snapshot, double x) {
  if (snapshot == nullptr || snapshot->scanned || !snapshot->held || x != x) return HUGE_VAL;
  const std::vector<double>& b = snapshot->breakpoints;
  const auto at = std::lower_bound(b.begin(), b.end(), x);
  return at == b.end() ? HUGE_VAL : *at;
}

int64_t snapshot_piece(DefinitionSnapshot* snapshot, int fd, double x) {
  int64_t piece = 0;
  if (snapshot == nullptr || snapshot->scanned) {
    plain_scan(snapshot, fd, x, &piece);
    return piece;
  }
  if (!snapshot->held || x != x) return 0;
  return snapshot->winners[static_cast<size_t>(region_of(*snapshot, x))] + int64_t{1};
}

bool snapshot_scans(const DefinitionSnapshot* snapshot) { return snapshot == nullptr || snapshot->scanned; }

bool snapshot_needs_file(const DefinitionSnapshot* snapshot) {
  return snapshot == nullptr || (snapshot->scanned && !snapshot->held);
}

bool snapshot_columns(DefinitionSnapshot* snapshot, int fd, ColumnScan& scan, RedrawCheck& check) {
  if (snapshot_scans(snapshot)) {
    return scan_definition_columns(scanner_of(snapshot, fd), scan, check);
  }
  for (size_t i = 0; i < scan.xs.size(); ++i) scan.readings[i] = held_reading(*snapshot, scan.xs[i]);
  return true;
}
