#include "base/redraw_check.h"

#include <chrono>

namespace {

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RedrawCheck start_redraw_check(LookAtInput look, void* context) {
  return {look, context, look == nullptr ? 0 : now_ns() + REDRAW_LOOK_INTERVAL_NS, RedrawVerdict::GO_ON};
}

bool redraw_must_stop(RedrawCheck& check) {
  if (check.verdict != RedrawVerdict::GO_ON) return true;
  if (check.look == nullptr) return false;
  const int64_t now = now_ns();
  if (now < check.next_look) return false;
  check.verdict = check.look(check.context);
  // The next look is timed from the end of this one: input handled during
  // the look does not eat into the redraw's time.
  check.next_look = now_ns() + REDRAW_LOOK_INTERVAL_NS;
  return check.verdict != RedrawVerdict::GO_ON;
}

bool redraw_must_end(RedrawCheck& check) {
  if (check.verdict == RedrawVerdict::GO_ON) redraw_must_stop(check);
  return check.verdict == RedrawVerdict::END;
}
