// Change notification for every followed definition file of a run, for
// whichever window waits on it: a file watch per name, the mount table (a
// file system mounted or unmounted on the way makes every way be walked
// again), and, for a name that no watch can follow (inotify's limits, too
// long a way), a look by stat twice a second, said once on standard error.
// The waiter polls the descriptors beside its own, for no longer than the
// timeout, then hands the results back.
#pragma once

#include <poll.h>

#include <cstdint>

#include "files/file_stamp.h"
#include "files/file_watch.h"

// The most names one watch follows.
constexpr int MAX_WATCHED_NAMES = 8;

// The most descriptors a wait is given: one a name and the mount table's.
constexpr int MAX_CHANGE_DESCRIPTORS = MAX_WATCHED_NAMES + 1;

// The time between two looks by stat at a name that no watch follows.
constexpr int NAME_LOOK_INTERVAL_MS = 500;

struct ChangeWatch {
  int count;  // names followed
  FileWatch watches[MAX_WATCHED_NAMES];
  bool looked_at[MAX_WATCHED_NAMES];   // followed by stat: no watch can follow it
  FileStamp looks[MAX_WATCHED_NAMES];  // for those, what the last look saw: a change of it is a change
  int64_t next_look_ms;                // steady-clock milliseconds of the next look by stat
  int mount_table;                     // /proc/self/mountinfo, -1 when it cannot be opened
};

// Starts following the names (up to MAX_WATCHED_NAMES; the texts must stay
// valid while the watch runs).
void start_change_watch(ChangeWatch& changes, const char* const* names, int count);

// Puts the descriptors to wait on into `into` (room for MAX_CHANGE_DESCRIPTORS)
// and returns how many there are.
int change_descriptors(const ChangeWatch& changes, pollfd* into);

// The longest the wait may sleep, in milliseconds: -1 when only the
// descriptors can bring a change.
int change_wait_timeout(const ChangeWatch& changes);

// After the wait on the descriptors change_descriptors gave (with their
// revents): takes what they hold, makes the looks by stat that are due, and
// returns whether any followed file may have changed. Events of several names
// that arrive together make one report.
bool collect_changes(ChangeWatch& changes, const pollfd* waited, int count);
