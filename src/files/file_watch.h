// Change notification for one followed file name: an inotify descriptor that
// watches every folder on the way from the name to the file it leads to, each
// for the one entry the way passes through (every link of a symbolic-link
// chain and every folder of every link's target included), and the file
// itself, for writes through any of its names. After an event on the way the
// way is walked again, so that whatever is renamed, deleted, made or linked
// anew along it, the watches lead where the name leads now. Without inotify
// (its limit reached, or a file system without it) there is no descriptor and
// nothing is ever reported; the watch says why, so that its owner can look
// at the name some other way.
#pragma once

#include <limits.h>
#include <sys/types.h>

#include "files/file_identity.h"

// The most watches on one way; a way longer than that is watched up to there.
constexpr int FILE_WATCH_STEPS = 128;

// Why a watch does not follow its name, or does so no longer.
enum class WatchTrouble {
  NONE,
  INSTANCE_LIMIT,  // inotify's limit of instances a user may have is reached
  WATCH_LIMIT,     // inotify's limit of watches a user may have is reached
  TOO_DEEP,        // the way takes more than FILE_WATCH_STEPS watches
  NO_INOTIFY,      // inotify cannot be had or cannot watch the first folder; error says why
};

// One watch on the way to the file.
struct WatchStep {
  int watch;                 // inotify watch descriptor
  bool is_file;              // the file itself, not a folder on the way
  char entry[NAME_MAX + 1];  // for a folder: the entry the way passes through
};

struct FileWatch {
  int fd;            // the inotify descriptor, -1 when there is none
  const char* name;  // the followed name, as given
  WatchStep steps[FILE_WATCH_STEPS];
  int step_count;
  FileIdentity reached;  // the regular file the last walk ended at, NO_FILE when none
  WatchTrouble trouble;  // NONE while the watches lead to the file
  int error;             // errno behind NO_INOTIFY
};

// Starts watching the way to name. The name need not lead anywhere yet: its
// folders may be missing, a link may dangle. When inotify cannot be had, fd
// is -1 and trouble says why; when a walk of the way cannot watch all of it
// (a limit reached, too long a way), trouble says so from then on.
void start_file_watch(FileWatch& watch, const char* name);

// Walks the way again, as after an event on it: for a change that inotify
// does not report, such as a file system mounted on the way.
void walk_file_watch_again(FileWatch& watch);

// Closes the inotify descriptor and every watch.
void stop_file_watch(FileWatch& watch);

// Reads every event waiting on the descriptor, without blocking, and returns
// whether any of them concerns the way to the file or the file itself (a
// lost-events overflow counts as one), or whether the name now leads to
// another file than at the last walk. Then the way is walked again.
bool read_watch_events(FileWatch& watch);
