#include "files/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// What a folder on the way watches for: its entries made, deleted, renamed
// away or in, or their permissions changed, and the folder itself deleted or
// renamed. Writes are not asked for: the file's own watch hears them, and the
// writes of the folder's other files should wake nothing.
constexpr uint32_t FOLDER_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// What the file itself watches for: a write through any of its names, and a
// change of its permissions or of its number of names.
constexpr uint32_t FILE_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DONT_FOLLOW;

// The events of a folder itself, without an entry, that change the way.
constexpr uint32_t FOLDER_GONE = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// The most symbolic links one walk follows, as the system's own limit for a
// path: a chain that loops ends there.
constexpr int MOST_LINKS = 40;

// Room for a burst of events; each read takes as many whole events as fit.
constexpr size_t EVENT_BUFFER_SIZE = 4096;

// A walk along the way to the file: the folder reached, its path free of
// symbolic links, and what is still to walk (the rest of the name, with the
// texts of the links met put in front of it).
struct Walk {
  char folder[PATH_MAX];
  char rest[PATH_MAX];
  int links;
};

// Takes the next component of the rest into component; false when none is
// left or it is longer than a name can be.
bool next_component(Walk& walk, char (&component)[NAME_MAX + 1]) {
  const char* start = walk.rest + std::strspn(walk.rest, "/");
  const size_t length = std::strcspn(start, "/");
  if (length == 0 || length > NAME_MAX) return false;
  std::memcpy(component, start, length);
  component[length] = '\0';
  std::memmove(walk.rest, start + length, std::strlen(start + length) + 1);
  return true;
}

bool at_end(const Walk& walk) { return walk.rest[std::strspn(walk.rest, "/")] == '\0'; }

// path = folder/component; false when it does not fit.
bool join(const char* folder, const char* component, char (&path)[PATH_MAX]) {
  const char* separator = std::strcmp(folder, "/") == 0 ? "" : "/";
  const int length = std::snprintf(path, sizeof path, "%s%s%s", folder, separator, component);
  return length > 0 && static_cast<size_t>(length) < sizeof path;
}

// Moves the walk to the folder above its folder. The folder's path holds no
// symbolic link, so dropping its last component is the way up; "/" stays,
// and a relative path of ".." steps grows by one more.
void step_up(char (&folder)[PATH_MAX]) {
  char* last = std::strrchr(folder, '/');
  const char* last_name = last != nullptr ? last + 1 : folder;
  if (std::strcmp(folder, "/") == 0) return;
  if (std::strcmp(folder, ".") == 0) {
    std::strcpy(folder, "..");
  } else if (std::strcmp(last_name, "..") == 0) {
    if (std::strlen(folder) + 3 < sizeof folder) std::strcat(folder, "/..");
  } else if (last == nullptr) {
    std::strcpy(folder, ".");
  } else if (last == folder) {
    folder[1] = '\0';
  } else {
    *last = '\0';
  }
}

// Puts the text of the symbolic link at path in front of the rest of the
// walk; an absolute text starts the walk again at "/". False when the link
// cannot be read or the whole does not fit.
bool splice_link(Walk& walk, const char* path) {
  char text[PATH_MAX];
  const ssize_t read_length = readlink(path, text, sizeof text - 1);
  if (read_length <= 0) return false;
  const size_t length = static_cast<size_t>(read_length);
  const size_t rest_length = std::strlen(walk.rest);
  if (length + 1 + rest_length >= sizeof walk.rest) return false;
  std::memmove(walk.rest + length + 1, walk.rest, rest_length + 1);
  std::memcpy(walk.rest, text, length);
  walk.rest[length] = '/';
  if (text[0] == '/') std::strcpy(walk.folder, "/");
  return true;
}

// Watches path as a step of the way: a folder, for the entry the way passes
// through, or the file itself (entry empty). A folder met twice, for the same
// entry, makes one step. False when path cannot be watched or the steps are
// full.
bool add_step(FileWatch& watch, const char* path, const char* entry, bool is_file) {
  if (watch.step_count == FILE_WATCH_STEPS) {
    watch.trouble = WatchTrouble::TOO_DEEP;
    return false;
  }
  const int wd = inotify_add_watch(watch.fd, path, is_file ? FILE_EVENTS : FOLDER_EVENTS);
  if (wd < 0) {
    watch.error = errno;
    if (errno == ENOSPC) watch.trouble = WatchTrouble::WATCH_LIMIT;
    return false;
  }
  for (int i = 0; i < watch.step_count; ++i) {
    const WatchStep& step = watch.steps[i];
    if (step.watch == wd && step.is_file == is_file && std::strcmp(step.entry, entry) == 0) return true;
  }
  WatchStep& step = watch.steps[watch.step_count++];
  step.watch = wd;
  step.is_file = is_file;
  std::strcpy(step.entry, entry);
  return true;
}

// The walk's end: watches the regular file at path and notes which it is.
void reach_file(FileWatch& watch, const char* path) {
  if (!add_step(watch, path, "", true)) return;
  const FileIdentity found = identity_of_name(path);
  if (found.regular) watch.reached = found;
}

// Walks the name as the system resolves it, a component at a time, watching
// each folder for the component looked up in it, and ends at the file, or
// where the way breaks off: a missing entry, a folder that cannot be read, a
// link loop. Each folder is watched before its entry is looked at, so an
// entry made between the two is heard of.
void walk_way(FileWatch& watch) {
  Walk walk;
  if (std::strlen(watch.name) >= sizeof walk.rest) return;
  std::strcpy(walk.folder, watch.name[0] == '/' ? "/" : ".");
  std::strcpy(walk.rest, watch.name);
  walk.links = 0;
  char component[NAME_MAX + 1];
  char path[PATH_MAX];
  while (next_component(walk, component)) {
    if (std::strcmp(component, ".") == 0) continue;
    if (std::strcmp(component, "..") == 0) {
      step_up(walk.folder);
      continue;
    }
    if (!join(walk.folder, component, path) || !add_step(watch, walk.folder, component, false)) return;
    struct stat status;
    if (lstat(path, &status) != 0) return;
    if (S_ISLNK(status.st_mode)) {
      if (++walk.links > MOST_LINKS || !splice_link(walk, path)) return;
    } else if (S_ISDIR(status.st_mode)) {
      std::strcpy(walk.folder, path);
    } else {
      if (S_ISREG(status.st_mode) && at_end(walk)) reach_file(watch, path);
      return;
    }
  }
}

bool watched_now(const FileWatch& watch, int wd) {
  for (int i = 0; i < watch.step_count; ++i)
    if (watch.steps[i].watch == wd) return true;
  return false;
}

// Walks the way again and drops the watches it no longer passes through.
// Their removal queues an event for each, which no step claims.
void walk_again(FileWatch& watch) {
  int old[FILE_WATCH_STEPS];
  const int old_count = watch.step_count;
  for (int i = 0; i < old_count; ++i) old[i] = watch.steps[i].watch;
  watch.step_count = 0;
  watch.reached = NO_FILE;
  watch.trouble = WatchTrouble::NONE;
  walk_way(watch);
  for (int i = 0; i < old_count; ++i) {
    bool removed_before = false;
    for (int j = 0; j < i; ++j) removed_before = removed_before || old[j] == old[i];
    if (!removed_before && !watched_now(watch, old[i])) inotify_rm_watch(watch.fd, old[i]);
  }
}

// Whether one event changes the way or the file: an event of the file, of a
// step's entry, or of a folder on the way itself gone.
bool event_concerns_way(const FileWatch& watch, const inotify_event& event) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) return true;
  for (int i = 0; i < watch.step_count; ++i) {
    const WatchStep& step = watch.steps[i];
    if (step.watch != event.wd) continue;
    if (step.is_file) return true;
    if (event.len == 0 ? (event.mask & FOLDER_GONE) != 0 : std::strcmp(event.name, step.entry) == 0) return true;
  }
  return false;
}

// Whether the name leads to another regular file than the last walk found,
// or to one where it found none, or to none where it found one.
bool name_leads_elsewhere(const FileWatch& watch) {
  const FileIdentity now = identity_of_name(watch.name);
  return now.regular != watch.reached.regular || (now.regular && !same_file(now, watch.reached));
}

}  // namespace

// A first folder that cannot be watched leaves nothing to watch: inotify
// serves no part of the way.
void start_file_watch(FileWatch& watch, const char* name) {
  watch.name = name;
  watch.step_count = 0;
  watch.reached = NO_FILE;
  watch.trouble = WatchTrouble::NONE;
  watch.error = 0;
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.fd < 0) {
    watch.error = errno;
    watch.trouble = errno == EMFILE ? WatchTrouble::INSTANCE_LIMIT : WatchTrouble::NO_INOTIFY;
    return;
  }
  walk_way(watch);
  if (watch.step_count > 0) return;
  const WatchTrouble trouble = watch.trouble;
  const int error = watch.error;
  stop_file_watch(watch);
  watch.trouble = trouble != WatchTrouble::NONE ? trouble : WatchTrouble::NO_INOTIFY;
  watch.error = error;
}

void walk_file_watch_again(FileWatch& watch) {
  if (watch.fd >= 0) walk_again(watch);
}

void stop_file_watch(FileWatch& watch) {
  if (watch.fd >= 0) close(watch.fd);
  watch.fd = -1;
  watch.step_count = 0;
  watch.reached = NO_FILE;
}

// Every event is read so that a burst makes one report; the buffer is aligned
// for the records the kernel writes into it. Any wake at all also looks at
// where the name leads, which costs one stat.
bool read_watch_events(FileWatch& watch) {
  if (watch.fd < 0) return false;
  alignas(inotify_event) char buffer[EVENT_BUFFER_SIZE];
  bool concerned = false, woken = false;
  for (;;) {
    const ssize_t length = read(watch.fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    woken = true;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event_concerns_way(watch, *event)) concerned = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (woken && !concerned) concerned = name_leads_elsewhere(watch);
  if (concerned) walk_again(watch);
  return concerned;
}
