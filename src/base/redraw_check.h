// How a long redraw looks at the program's input while it works: every
// REDRAW_LOOK_INTERVAL_NS or so, and only once that long has passed since the
// redraw began, so that a quick redraw never looks and acts as it always has.
#pragma once

#include <cstdint>

// The time between the end of one look and the next: 5 ms, so that with the
// callers' grain and a look's own work the looks stay within 10 ms of each other.
constexpr int64_t REDRAW_LOOK_INTERVAL_NS = 5'000'000;

// What a look at the input says of the redraw under way.
enum class RedrawVerdict {
  GO_ON,    // nothing that matters came, or nothing came
  ABANDON,  // the input changed what is drawn: the picture under way is worth nothing
  END,      // the program must end: nothing more is drawn
};

using LookAtInput = RedrawVerdict (*)(void* context);

// Nanoseconds of a clock that never goes back, asked with the check's context.
using ReadClock = int64_t (*)(void* context);

struct RedrawCheck {
  LookAtInput look;       // null: the redraw never stops
  void* context;          // look's and clock's
  ReadClock clock;        // null: the machine's steady clock
  int64_t next_look;      // the clock's nanoseconds when the next look is due
  RedrawVerdict verdict;  // GO_ON until a look says otherwise; then it stays
};

// The machine's steady clock, in nanoseconds.
int64_t steady_clock_ns();

// A check for a redraw that begins now; with look null, it never stops. The
// looks are timed by clock (null: the steady clock), so that a machine that
// plays a script can say when they fall due, whatever the time they take.
RedrawCheck start_redraw_check(LookAtInput look, void* context, ReadClock clock = nullptr);

// Looks at the input when the time has come, and says whether the redraw
// must stop; once it must, it goes on saying so. Cheap enough to be asked
// once a column, but not once a piece of a file.
bool redraw_must_stop(RedrawCheck& check);

// The same look, for work that the next picture needs whatever the View:
// true only when the program must end. A look that says to abandon the
// picture is kept for redraw_must_stop.
bool redraw_must_end(RedrawCheck& check);
