#include "base/redraw_check.h"

#include <chrono>

int64_t steady_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {

int64_t now_ns(const RedrawCheck& check) {
  return check.clock != nullptr ? check.clock(check.context) : steady_clock_ns();
}

}  // namespace

RedrawCheck start_redraw_check(LookAtInput look, void* context, ReadClock clock) {
  RedrawCheck check{look, context, clock, 0, RedrawVerdict::GO_ON};
  if (look != nullptr) check.next_look = now_ns(check) + REDRAW_LOOK_INTERVAL_NS;
  return check;
}

bool redraw_must_stop(RedrawCheck& check) {
  if (check.verdict != RedrawVerdict::GO_ON) return true;
  if (check.look == nullptr) return false;
  const int64_t now = now_ns(check);
  if (now < check.next_look) return false;
  check.verdict = check.look(check.context);
  // The next look is timed from the end of this one: input handled during
  // the look does not eat into the redraw's time.
  check.next_look = now_ns(check) + REDRAW_LOOK_INTERVAL_NS;
  return check.verdict != RedrawVerdict::GO_ON;
}

bool redraw_must_end(RedrawCheck& check) {
  if (check.verdict == RedrawVerdict::GO_ON) redraw_must_stop(check);
  return check.verdict == RedrawVerdict::END;
}
