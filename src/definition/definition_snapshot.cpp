#include "definition/definition_snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "definition/definition_file.h"
#include "expr/eval.h"
#include "platform/text_line.h"

namespace {

constexpr int32_t NO_PIECE = -1;

// The value of text[first .. last], or fallback when it does not evaluate.
double value_or(const char* text, int first, int last, double fallback) {
  const EvalResult r = eval_terminated_range(text, static_cast<int16_t>(first), static_cast<int16_t>(last));
  return r.status == EVAL_OK ? r.value : fallback;
}

// The bounds of a range line, as range_line_matches reads them. A line that
// holds a lower-case x before its first NUL never matches, whatever x is; in
// any other the bounds hold no x, so they are the same for every sample.
void read_bounds(const char* line, Piece& piece) {
  piece.lo = -OPEN_BOUND;
  piece.hi = OPEN_BOUND;
  piece.can_match = false;
  int i = 0;
  while (line[i] != '\0' && line[i] != ',' && line[i] != 'x') ++i;
  if (line[i] == 'x') return;
  int n = i;
  if (line[i] == ',') {
    n = i + 1;
    while (line[n] != '\0' && line[n] != 'x') ++n;
    if (line[n] == 'x') return;
  }
  piece.lo = value_or(line, 0, i - 1, -OPEN_BOUND);
  if (line[i] == ',') piece.hi = value_or(line, i + 1, n - 1, OPEN_BOUND);
  piece.can_match = piece.lo < piece.hi;
}

// Cuts bytes into lines by the text-mode line rule; the bytes may come in
// several chunks. Each line goes to the pieces: range lines and expression
// lines in turn.
struct LineSplitter {
  std::vector<Piece>* pieces;
  size_t cap;            // the most pieces kept
  uint64_t rest_offset;  // where the first piece past the cap begins, NO_REST until one does
  long lines;            // lines finished so far
  bool in_line;          // a line has begun and not yet ended
  TextLine line;         // the line begun, kept in text
  uint64_t line_offset;  // where it began in the file
  char text[TEXT_LINE_CAPACITY];
};

void finish_line(LineSplitter& splitter, bool ended_by_line_feed) {
  const int length = end_text_line(splitter.line, ended_by_line_feed);
  if (splitter.lines % 2 == 0) {
    Piece piece{};
    read_bounds(splitter.text, piece);
    splitter.pieces->push_back(piece);
  } else {
    Piece& piece = splitter.pieces->back();
    piece.has_expression = true;
    piece.expression_length = static_cast<uint16_t>(length);
    piece.expression_offset = splitter.line_offset;
  }
  ++splitter.lines;
  splitter.in_line = false;
}

// Feeds the bytes data[0 .. n - 1], which lie at file offset `base`; stops
// at the range line of the first piece past the cap, noting where it begins.
void split_chunk(LineSplitter& splitter, const char* data, long n, uint64_t base) {
  long p = 0;
  while (p < n && splitter.rest_offset == NO_REST) {
    if (!splitter.in_line) {
      if (splitter.lines % 2 == 0 && splitter.pieces->size() == splitter.cap) {
        splitter.rest_offset = base + static_cast<uint64_t>(p);
        return;
      }
      splitter.in_line = true;
      start_text_line(splitter.line, splitter.text, TEXT_LINE_CAPACITY);
      splitter.line_offset = base + static_cast<uint64_t>(p);
    }
    bool ended;
    p += add_to_text_line(splitter.line, data + p, n - p, ended);
    if (ended) finish_line(splitter, true);
  }
}

void finish_splitting(LineSplitter& splitter) {
  if (splitter.in_line) finish_line(splitter, false);
}

LineSplitter splitter_into(std::vector<Piece>& pieces, const DefinitionSnapshot& s) {
  pieces.clear();
  LineSplitter splitter{};
  splitter.pieces = &pieces;
  splitter.cap = s.piece_cap > 0 ? s.piece_cap : SNAPSHOT_PIECE_CAP;
  splitter.rest_offset = NO_REST;
  return splitter;
}

// Reads up to `size` bytes from offset into buffer; returns how many were
// read (fewer when the file shrank or a read failed, which ends it).
long read_at(int fd, char* buffer, long size, off_t offset) {
  long done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, buffer + done, static_cast<size_t>(size - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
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

// Gives each region the first piece in file order that covers it: each piece
// paints the regions of its open interval that no earlier piece painted.
void build_index(DefinitionSnapshot& s) {
  s.breakpoints.clear();
  for (const Piece& piece : s.pieces)
    if (piece.can_match) {
      s.breakpoints.push_back(piece.lo);
      s.breakpoints.push_back(piece.hi);
    }
  std::sort(s.breakpoints.begin(), s.breakpoints.end());
  s.breakpoints.erase(std::unique(s.breakpoints.begin(), s.breakpoints.end()), s.breakpoints.end());
  const auto regions = static_cast<int32_t>(2 * s.breakpoints.size() + 1);
  s.winners.assign(static_cast<size_t>(regions), NO_PIECE);
  s.unpainted.resize(static_cast<size_t>(regions) + 1);
  for (int32_t r = 0; r <= regions; ++r) s.unpainted[static_cast<size_t>(r)] = r;
  int32_t left = regions;
  for (size_t p = 0; p < s.pieces.size() && left > 0; ++p) {
    const Piece& piece = s.pieces[p];
    if (!piece.can_match) continue;
    const auto last = static_cast<int32_t>(2 * breakpoint_index(s.breakpoints, piece.hi));
    int32_t r = first_unpainted(s.unpainted, static_cast<int32_t>(2 * breakpoint_index(s.breakpoints, piece.lo) + 2));
    for (; r <= last; r = first_unpainted(s.unpainted, r + 1)) {
      s.winners[static_cast<size_t>(r)] = static_cast<int32_t>(p);
      s.unpainted[static_cast<size_t>(r)] = r + 1;
      --left;
    }
  }
  s.last_region = 0;
}

// Compiles the expression line of every piece that answers some region.
void compile_winners(DefinitionSnapshot& s) {
  s.pool.clear();
  s.programs.assign(s.pieces.size(), CompiledExpression{CompiledKind::FAILS, 0, 0, 0, 0});
  std::vector<bool> done(s.pieces.size(), false);
  char line[TEXT_LINE_CAPACITY];
  for (const int32_t p : s.winners) {
    if (p < 0 || done[static_cast<size_t>(p)]) continue;
    done[static_cast<size_t>(p)] = true;
    Piece& piece = s.pieces[static_cast<size_t>(p)];
    if (!piece.has_expression) continue;
    std::memcpy(line, s.bytes.data() + piece.expression_offset, piece.expression_length);
    line[piece.expression_length] = '\0';
    const CompileResult compiled = compile_expression(line, s.pool);
    if (compiled.fits) s.programs[static_cast<size_t>(p)] = compiled.expression;
    piece.compiled = compiled.fits;
  }
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_pieces(const std::vector<Piece>& a, const std::vector<Piece>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const Piece &p = a[k], &q = b[k];
    if (!same_bits(p.lo, q.lo) || !same_bits(p.hi, q.hi) || p.can_match != q.can_match ||
        p.has_expression != q.has_expression || p.expression_length != q.expression_length ||
        p.expression_offset != q.expression_offset)
      return false;
  }
  return true;
}

// A file within the cap: read whole, compared with the last snapshot, and
// parsed, indexed and compiled only when it differs.
void take_whole(DefinitionSnapshot& s, int fd, off_t size) {
  s.incoming.resize(static_cast<size_t>(size));
  s.incoming.resize(static_cast<size_t>(read_at(fd, s.incoming.data(), static_cast<long>(size), 0)));
  if (s.taken && !s.over_cap && s.incoming == s.bytes) return;
  s.bytes.swap(s.incoming);
  s.incoming.reserve(s.bytes.size());  // so that the next, unchanged, read allocates nothing
  s.over_cap = false;
  LineSplitter splitter = splitter_into(s.pieces, s);
  split_chunk(splitter, s.bytes.data(), before_end_mark(s.bytes.data(), static_cast<long>(s.bytes.size())), 0);
  finish_splitting(splitter);
  s.rest_offset = splitter.rest_offset;
  build_index(s);
  compile_winners(s);
  s.taken = true;
}

// A file over the cap: read in chunks and parsed at every snapshot, keeping
// the bounds and the places of the expression lines; the index is rebuilt
// only when those differ.
void take_in_chunks(DefinitionSnapshot& s, int fd, off_t size) {
  std::vector<char>().swap(s.bytes);
  std::vector<char>().swap(s.incoming);
  const int chunk_size = s.chunk_size > 0 ? s.chunk_size : SNAPSHOT_CHUNK_SIZE;
  s.chunk.resize(static_cast<size_t>(chunk_size));
  LineSplitter splitter = splitter_into(s.incoming_pieces, s);
  for (off_t offset = 0; offset < size && splitter.rest_offset == NO_REST;) {
    const long wanted = static_cast<long>(std::min<off_t>(chunk_size, size - offset));
    const long n = read_at(fd, s.chunk.data(), wanted, offset);
    const long kept = before_end_mark(s.chunk.data(), n);
    split_chunk(splitter, s.chunk.data(), kept, static_cast<uint64_t>(offset));
    if (kept < wanted) break;
    offset += n;
  }
  finish_splitting(splitter);
  s.cached_piece = NO_PIECE;
  if (s.taken && s.over_cap && s.rest_offset == splitter.rest_offset && same_pieces(s.pieces, s.incoming_pieces))
    return;
  s.pieces.swap(s.incoming_pieces);
  s.rest_offset = splitter.rest_offset;
  s.over_cap = true;
  build_index(s);
  s.programs.clear();
  s.pool.clear();
  s.taken = true;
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

// The expression line of piece p evaluated as text at x: from the snapshot's
// bytes, or over the cap from the file.
double text_value(DefinitionSnapshot& s, int fd, int32_t p, double x) {
  const Piece& piece = s.pieces[static_cast<size_t>(p)];
  if (!s.over_cap) {
    std::memcpy(s.line, s.bytes.data() + piece.expression_offset, piece.expression_length);
    s.line[piece.expression_length] = '\0';
  } else if (s.cached_piece != p) {
    const long n = read_at(fd, s.line, piece.expression_length, static_cast<off_t>(piece.expression_offset));
    s.line[n] = '\0';
    s.cached_piece = p;
  }
  set_variable_x(x);
  return value_or(s.line, 0, static_cast<int>(std::strlen(s.line)), 0);
}

// The answer of the pieces not kept, by the text scan from the first of them.
FunctionAnswer rest_value(DefinitionSnapshot& s, int fd, double x) {
  s.rest.fd = fd;
  seek_text_file(s.rest, static_cast<off_t>(s.rest_offset));
  return scan_definition_onward(s.rest, x);
}

// Lets go of everything a snapshot holds, as after a failed allocation.
void release_memory(DefinitionSnapshot& s) {
  std::vector<char>().swap(s.bytes);
  std::vector<char>().swap(s.incoming);
  std::vector<char>().swap(s.chunk);
  std::vector<Piece>().swap(s.pieces);
  std::vector<Piece>().swap(s.incoming_pieces);
  std::vector<double>().swap(s.breakpoints);
  std::vector<int32_t>().swap(s.winners);
  std::vector<int32_t>().swap(s.unpainted);
  std::vector<CompiledExpression>().swap(s.programs);
  std::vector<Instruction>().swap(s.pool);
  s.taken = false;
  s.cached_piece = NO_PIECE;
}

}  // namespace

// Memory that runs out while the snapshot is built gives no abort: what was
// built is let go, and until a later snapshot succeeds every x is answered
// by the text scan of the file, which needs no memory of its own.
void take_snapshot(DefinitionSnapshot& snapshot, int fd) {
  struct stat status;
  const off_t size = fstat(fd, &status) == 0 && status.st_size > 0 ? status.st_size : 0;
  try {
    if (size <= (snapshot.memory_cap > 0 ? snapshot.memory_cap : SNAPSHOT_MEMORY_CAP)) {
      take_whole(snapshot, fd, size);
    } else {
      take_in_chunks(snapshot, fd, size);
    }
    snapshot.scan_only = false;
  } catch (const std::bad_alloc&) {
    release_memory(snapshot);
    snapshot.scan_only = true;
  }
}

void clear_snapshot(DefinitionSnapshot& snapshot) {
  snapshot.taken = false;
  snapshot.cached_piece = NO_PIECE;
}

// A piece's program answers when it has one; otherwise its line is
// evaluated as text.
FunctionAnswer snapshot_value(DefinitionSnapshot& snapshot, int fd, double x) {
  if (snapshot.scan_only) {
    snapshot.rest_offset = 0;
    return rest_value(snapshot, fd, x);
  }
  if (!snapshot.taken || x != x) return {false, 0};
  const int32_t p = snapshot.winners[static_cast<size_t>(region_of(snapshot, x))];
  if (p < 0) return snapshot.rest_offset == NO_REST ? FunctionAnswer{false, 0} : rest_value(snapshot, fd, x);
  const Piece& piece = snapshot.pieces[static_cast<size_t>(p)];
  if (!piece.has_expression) return {true, 0};
  if (!piece.compiled) return {true, text_value(snapshot, fd, p, x)};
  const CompiledValue v = run_compiled(snapshot.programs[static_cast<size_t>(p)], snapshot.pool.data(), x);
  return {true, v.ok ? v.value : 0};
}
