#include "platform/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// What a save can do to a name: written in place, renamed over, renamed away,
// deleted, created.
constexpr uint32_t WATCHED_EVENTS =
    IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MOVE_SELF;

// What a folder above a missing one watches for: an entry made or moved in,
// which may be the next folder on the way to the name.
constexpr uint32_t ABOVE_EVENTS = IN_CREATE | IN_MOVED_TO;

// What the folder above the name's folder watches for: that folder's entry
// removed, renamed or made anew.
constexpr uint32_t PARENT_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Room for a burst of events; each read takes as many whole events as fit.
constexpr size_t EVENT_BUFFER_SIZE = 4096;

// Splits path into its folder and its last component; false when a part does
// not fit or the path ends in a slash (then it can name no file).
bool split_path(const char* path, WatchedName& into) {
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  const size_t base_length = std::strlen(base);
  if (base_length == 0 || base_length > NAME_MAX) return false;
  size_t folder_length = slash == nullptr ? 1 : static_cast<size_t>(slash - path);
  if (folder_length >= PATH_MAX) return false;
  if (slash == nullptr) {
    std::strcpy(into.folder, ".");
  } else if (folder_length == 0) {
    std::strcpy(into.folder, "/");
  } else {
    std::memcpy(into.folder, path, folder_length);
    into.folder[folder_length] = '\0';
  }
  std::memcpy(into.base, base, base_length + 1);
  return true;
}

void add_watch(int fd, WatchedName& name) {
  name.watch = inotify_add_watch(fd, name.folder, WATCHED_EVENTS | IN_ONLYDIR);
}

// Removes one watch unless another of the record's names shares its
// descriptor (inotify gives one folder one watch descriptor).
void remove_watch(FileWatch& watch, WatchedName& name) {
  const int shared[] = {watch.link.watch, watch.target.watch, watch.above.watch, watch.parent.watch};
  int users = 0;
  for (int wd : shared) users += wd == name.watch ? 1 : 0;
  if (name.watch >= 0 && users == 1) inotify_rm_watch(watch.fd, name.watch);
  name.watch = -1;
}

// The folder holding `folder`, textually; false for "." and "/", which have
// none that the name could be reached through.
bool folder_above(const char* folder, char (&above)[PATH_MAX]) {
  if (std::strcmp(folder, ".") == 0 || std::strcmp(folder, "/") == 0) return false;
  WatchedName parts{};
  if (!split_path(folder, parts)) return false;
  std::memcpy(above, parts.folder, sizeof parts.folder);
  return true;
}

// Watches the entry of the name's folder in the folder above it, when the
// name's folder has one ("." and "/" have none to watch).
void watch_parent_entry(FileWatch& watch) {
  remove_watch(watch, watch.parent);
  char above[PATH_MAX];
  if (!folder_above(watch.link.folder, above) || !split_path(watch.link.folder, watch.parent)) return;
  // IN_MASK_ADD: the folder may already be watched in another role.
  watch.parent.watch = inotify_add_watch(watch.fd, watch.parent.folder, PARENT_EVENTS | IN_ONLYDIR | IN_MASK_ADD);
}

// Watches the name's folder; while it is missing, the nearest existing folder
// above it instead, so that the folder's return wakes the watch. Returns
// whether the name's folder is watched now and was not before.
bool watch_name_folder(FileWatch& watch) {
  if (watch.link.watch >= 0) return false;
  add_watch(watch.fd, watch.link);
  if (watch.link.watch >= 0) {
    remove_watch(watch, watch.above);
    watch_parent_entry(watch);
    return true;
  }
  remove_watch(watch, watch.above);
  char folder[PATH_MAX];
  std::memcpy(folder, watch.link.folder, sizeof folder);
  while (folder_above(folder, watch.above.folder)) {
    // IN_MASK_ADD: the folder may already be watched for the symbolic link's target.
    watch.above.watch = inotify_add_watch(watch.fd, watch.above.folder, ABOVE_EVENTS | IN_ONLYDIR | IN_MASK_ADD);
    if (watch.above.watch >= 0) break;
    std::memcpy(folder, watch.above.folder, sizeof folder);
  }
  return false;
}

// Where a symbolic link leads: its final target when that exists, else the
// place its own text names (resolved against the link's folder), so that a
// target created later is seen. False when name is no symbolic link.
bool link_target(const FileWatch& watch, char (&target)[PATH_MAX]) {
  struct stat status;
  if (lstat(watch.name, &status) != 0 || !S_ISLNK(status.st_mode)) return false;
  if (realpath(watch.name, target) != nullptr) return true;
  char text[PATH_MAX];
  const ssize_t length = readlink(watch.name, text, sizeof text - 1);
  if (length <= 0) return false;
  text[length] = '\0';
  if (text[0] == '/') {
    std::memcpy(target, text, static_cast<size_t>(length) + 1);
    return true;
  }
  const size_t folder_length = std::strlen(watch.link.folder);
  if (folder_length + 1 + static_cast<size_t>(length) >= PATH_MAX) return false;
  std::memcpy(target, watch.link.folder, folder_length);
  target[folder_length] = '/';
  std::memcpy(target + folder_length + 1, text, static_cast<size_t>(length) + 1);
  return true;
}

// Drops the target's watch unless it is also the name's folder's (inotify
// gives one folder one watch descriptor).
void drop_target_watch(FileWatch& watch) { remove_watch(watch, watch.target); }

// Watches the folder of the symbolic link's target, or none when the name is
// no link; unchanged when the target's folder and name stay the same.
void follow_link_target(FileWatch& watch) {
  char target[PATH_MAX];
  WatchedName next{};
  if (!link_target(watch, target) || !split_path(target, next)) {
    drop_target_watch(watch);
    return;
  }
  if (watch.target.watch >= 0 && std::strcmp(next.folder, watch.target.folder) == 0) {
    std::memcpy(watch.target.base, next.base, sizeof next.base);
    return;
  }
  drop_target_watch(watch);
  watch.target = next;
  add_watch(watch.fd, watch.target);
}

}  // namespace

void start_file_watch(FileWatch& watch, const char* name) {
  watch.name = name;
  watch.link.watch = -1;
  watch.target.watch = -1;
  watch.above.watch = -1;
  watch.parent.watch = -1;
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.fd < 0) return;
  if (split_path(name, watch.link)) watch_name_folder(watch);
  if (watch.link.watch < 0 && watch.above.watch < 0) {
    stop_file_watch(watch);
    return;
  }
  follow_link_target(watch);
}

void stop_file_watch(FileWatch& watch) {
  if (watch.fd >= 0) close(watch.fd);
  watch.fd = -1;
  watch.link.watch = -1;
  watch.target.watch = -1;
  watch.above.watch = -1;
  watch.parent.watch = -1;
}

bool event_concerns_name(const FileWatch& watch, int wd, const char* entry) {
  if (wd == watch.link.watch && std::strcmp(entry, watch.link.base) == 0) return true;
  return wd == watch.target.watch && std::strcmp(entry, watch.target.base) == 0;
}

namespace {

// What one event means for the watches: whether it concerns the name, and
// whether the name's folder must be looked for again (it was deleted or
// renamed away, or something appeared in the folder above it).
void take_event(FileWatch& watch, const inotify_event& event, bool& concerned, bool& look_for_folder) {
  const char* entry = event.len > 0 ? event.name : "";
  if ((event.mask & IN_Q_OVERFLOW) != 0 || event_concerns_name(watch, event.wd, entry)) concerned = true;
  const bool gone = (event.mask & (IN_IGNORED | IN_MOVE_SELF)) != 0;
  if (gone && event.wd == watch.target.watch) {
    if ((event.mask & IN_IGNORED) != 0) watch.target.watch = -1;
    concerned = true;
  }
  if (gone && event.wd == watch.link.watch) {
    // A folder renamed away keeps its watch; the name now leads elsewhere.
    if ((event.mask & IN_IGNORED) != 0) watch.link.watch = -1;
    remove_watch(watch, watch.link);
    concerned = look_for_folder = true;
  }
  if (event.wd == watch.above.watch) {
    if ((event.mask & IN_IGNORED) != 0) watch.above.watch = -1;
    look_for_folder = true;
  }
  if (event.wd == watch.parent.watch) {
    // The name's folder removed or replaced: its old watch may never hear of
    // it, so the folder is looked for again under its name.
    if ((event.mask & IN_IGNORED) != 0) watch.parent.watch = -1;
    if ((event.mask & PARENT_EVENTS) != 0 && std::strcmp(entry, watch.parent.base) == 0) {
      remove_watch(watch, watch.link);
      concerned = look_for_folder = true;
    }
  }
}

}  // namespace

// Every event is read so that a burst makes one report; the buffer is aligned
// for the records the kernel writes into it.
bool take_file_events(FileWatch& watch) {
  if (watch.fd < 0) return false;
  alignas(inotify_event) char buffer[EVENT_BUFFER_SIZE];
  bool concerned = false, look_for_folder = false;
  for (;;) {
    const ssize_t length = read(watch.fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      take_event(watch, *event, concerned, look_for_folder);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (look_for_folder && watch_name_folder(watch)) concerned = true;
  if (concerned) follow_link_target(watch);
  return concerned;
}
