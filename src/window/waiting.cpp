#include "window/waiting.h"

#include <poll.h>

#include "window/event_codes.h"
#include "window/present.h"
#include "window/window_title.h"

bool handle_pending_event() {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) return false;
  queue_codes_of(event);
  return true;
}

namespace {

// The longest one sleep lasts when the display gives no descriptor to wait
// on: SDL's own wait, then a look at the other descriptors, in turn.
constexpr int SLEEP_SLICE_MS = 50;

// Where the waiting descriptors lie among those polled.
struct WaitingSet {
  pollfd fds[2 + MAX_CHANGE_DESCRIPTORS];
  int count;
  int changes_first, changes_count;  // the change watch's
  int extra;                         // extra_fd's place, -1 when not polled
};

WaitingSet waiting_set(int extra_fd) {
  WaitingSet set{};
  if (sdl.x_display != nullptr) set.fds[set.count++] = {ConnectionNumber(sdl.x_display), POLLIN, 0};
  set.changes_first = set.count;
  set.changes_count = sdl.changes != nullptr ? change_descriptors(*sdl.changes, set.fds + set.count) : 0;
  set.count += set.changes_count;
  set.extra = extra_fd >= 0 ? set.count : -1;
  if (extra_fd >= 0) set.fds[set.count++] = {extra_fd, POLLIN, 0};
  return set;
}

}  // namespace

// Changes of several files that arrive together make one redraw. On X11 one poll()
// waits on the connection and the rest together: events Xlib already holds
// would not wake it, so the caller has taken them all, and the requests
// written so far are flushed first. On another video driver SDL's own wait
// serves, for the whole wait when nothing else is waited on, else in slices.
bool wait_for_input(int extra_fd) {
  if (sdl.x_display != nullptr) {
    XFlush(sdl.x_display);
    if (XEventsQueued(sdl.x_display, QueuedAlready) > 0) return false;
  }
  WaitingSet set = waiting_set(extra_fd);
  int timeout = sdl.changes != nullptr ? change_wait_timeout(*sdl.changes) : -1;
  if (sdl.x_display == nullptr) {
    if (set.count == 0 && timeout < 0) {
      if (SDL_WaitEvent(nullptr) == 0) sdl.break_requested = true;
      return false;
    }
    SDL_WaitEventTimeout(nullptr, timeout < 0 || timeout > SLEEP_SLICE_MS ? SLEEP_SLICE_MS : timeout);
    timeout = 0;
  }
  if (poll(set.fds, static_cast<nfds_t>(set.count), timeout) < 0) return false;
  if (sdl.changes != nullptr && collect_changes(*sdl.changes, set.fds + set.changes_first, set.changes_count))
    sdl.file_changed = true;
  return set.extra >= 0 && (set.fds[set.extra].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// Blocks for one key code. Only when no event is pending are the title and
// the raster put on the screen, so a burst of keys or pointer moves is not
// held up by showing each; a change of the definition file counts once all
// keys are read.
int read_key(void*) {
  for (;;) {
    if (sdl.break_requested) return KEY_BREAK;
    if (sdl.queue_size > 0) return pop_code();
    if (handle_pending_event()) continue;
    if (sdl.file_changed) {
      sdl.file_changed = false;
      return KEY_FILE_CHANGED;
    }
    if (sdl.read_out_stale) show_read_out();
    if (sdl.frame_stale) {
      present_frame();  // it may read events meanwhile: look again before sleeping
      continue;
    }
    wait_for_input(-1);
  }
}

// The next code without waiting: KEY_NONE when no event is pending. The
// frame is not presented meanwhile; the wait of the next read_key does it.
int poll_key(void*) {
  for (;;) {
    if (sdl.break_requested) return KEY_BREAK;
    if (sdl.queue_size > 0) return pop_code();
    if (!handle_pending_event()) return KEY_NONE;
  }
}

XDisplay* x_display_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
