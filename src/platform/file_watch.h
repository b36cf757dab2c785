// Change notification for one followed file name: an inotify descriptor that
// watches the folder holding the name (while that folder is missing, the
// nearest folder above it, for its return) and, when the name is a symbolic
// link, the folder of its target, and tells which of the waiting events
// concern the followed name. Without inotify (its limit reached, or a file
// system without it) there is no descriptor and nothing is ever reported.
#pragma once

#include <limits.h>

struct WatchedName {
  int watch;                // inotify watch descriptor of the folder, -1 when none
  char folder[PATH_MAX];    // the folder holding the name
  char base[NAME_MAX + 1];  // the name within that folder
};

struct FileWatch {
  int fd;              // the inotify descriptor, -1 when there is none
  const char* name;    // the followed name, as given
  WatchedName link;    // the name itself
  WatchedName target;  // a symbolic link's final target (watch -1 when not a link)
  WatchedName above;   // while the name's folder is missing: the nearest folder above it (base unused)
  WatchedName parent;  // the folder above the name's folder, for that folder's own entry (base: its name)
};

// Starts watching name's folder (and its target's, for a symbolic link, and
// the folder's entry in the folder above it, since a folder deleted while a
// file in it is open hears nothing of its deletion). The
// name need not exist yet, nor its folder. When inotify cannot be had, fd is -1 and the caller
// works without notification.
void start_file_watch(FileWatch& watch, const char* name);

// Closes the inotify descriptor and every watch.
void stop_file_watch(FileWatch& watch);

// Whether one event, on folder watch wd for the entry entry (empty for an
// event of the folder itself), concerns the followed name or its target.
bool event_concerns_name(const FileWatch& watch, int wd, const char* entry);

// Reads every event waiting on the descriptor, without blocking, and returns
// whether any of them concerns the followed name (a lost-events overflow
// counts as one). After such an event the symbolic link's target is looked
// up again, since the link itself may have been replaced. The name's folder
// deleted or renamed away counts too, and so does its return.
bool take_file_events(FileWatch& watch);
