#include "files/change_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "console/shown_text.h"

namespace {

constexpr const char* MOUNT_TABLE = "/proc/self/mountinfo";

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The value of a limit in /proc/sys, or -1 when it cannot be read.
long read_limit(const char* path) {
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return -1;
  long value = -1;
  if (std::fscanf(file, "%ld", &value) != 1) value = -1;
  std::fclose(file);
  return value;
}

// What stands in the way of the watch, as the message says it.
void describe_trouble(const FileWatch& watch, char* out, size_t size) {
  switch (watch.trouble) {
    case WatchTrouble::INSTANCE_LIMIT:
      std::snprintf(out, size, "the limit of inotify instances is reached (max_inotify_instances, %ld)",
                    read_limit("/proc/sys/user/max_inotify_instances"));
      break;
    case WatchTrouble::WATCH_LIMIT:
      std::snprintf(out, size, "the limit of inotify watches is reached (max_inotify_watches, %ld)",
                    read_limit("/proc/sys/user/max_inotify_watches"));
      break;
    case WatchTrouble::TOO_DEEP:
      std::snprintf(out, size, "its way takes more than the %d watches one name may have", FILE_WATCH_STEPS);
      break;
    default: std::snprintf(out, size, "inotify cannot watch it (%s)", std::strerror(watch.error)); break;
  }
}

// Says once why the name cannot be watched, and follows it by stat from now on.
void look_at_name_instead(ChangeWatch& changes, int i) {
  FileWatch& watch = changes.watches[i];
  char shown[4 * PATH_MAX];  // room for every byte in caret notation
  char why[160];
  write_shown_text(watch.name, shown, sizeof shown);
  describe_trouble(watch, why, sizeof why);
  std::fprintf(stderr, "curvplot: %s cannot be watched for changes: %s; it is looked at twice a second instead\n",
               shown, why);
  stop_file_watch(watch);
  changes.looked_at[i] = true;
  changes.looks[i] = stamp_of_name(watch.name);
  if (changes.next_look_ms == 0) changes.next_look_ms = now_ms() + NAME_LOOK_INTERVAL_MS;
}

// The names whose watch ran into trouble (a walk that met a limit) go over
// to the looks by stat.
void fall_back_where_needed(ChangeWatch& changes) {
  for (int i = 0; i < changes.count; ++i)
    if (!changes.looked_at[i] && changes.watches[i].trouble != WatchTrouble::NONE) look_at_name_instead(changes, i);
}

// Looks at every name followed by stat; true when one of them changed.
bool look_at_names(ChangeWatch& changes) {
  bool changed = false;
  for (int i = 0; i < changes.count; ++i) {
    if (!changes.looked_at[i]) continue;
    const FileStamp now = stamp_of_name(changes.watches[i].name);
    if (!same_stamp(now, changes.looks[i])) changed = true;
    changes.looks[i] = now;
  }
  return changed;
}

// The mount table changed: every way may lead elsewhere now.
void walk_every_way_again(ChangeWatch& changes) {
  for (int i = 0; i < changes.count; ++i)
    if (!changes.looked_at[i]) walk_file_watch_again(changes.watches[i]);
}

}  // namespace

void start_change_watch(ChangeWatch& changes, const char* const* names, int count) {
  changes.count = 0;
  changes.next_look_ms = 0;
  for (int i = 0; i < count && changes.count < MAX_WATCHED_NAMES; ++i) {
    if (names[i] == nullptr) continue;
    const int at = changes.count++;
    changes.looked_at[at] = false;
    start_file_watch(changes.watches[at], names[i]);
  }
  fall_back_where_needed(changes);
  changes.mount_table = open(MOUNT_TABLE, O_RDONLY | O_CLOEXEC);
}

int change_descriptors(const ChangeWatch& changes, pollfd* into) {
  int n = 0;
  for (int i = 0; i < changes.count; ++i)
    if (changes.watches[i].fd >= 0) into[n++] = {changes.watches[i].fd, POLLIN, 0};
  // The mount table signals a change as an exceptional condition.
  if (changes.mount_table >= 0) into[n++] = {changes.mount_table, POLLPRI, 0};
  return n;
}

int change_wait_timeout(const ChangeWatch& changes) {
  if (changes.next_look_ms == 0) return -1;
  const int64_t left = changes.next_look_ms - now_ms();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// The descriptors are matched by number, so the caller may have waited on
// them in any order among its own.
bool collect_changes(ChangeWatch& changes, const pollfd* waited, int count) {
  bool changed = false;
  for (int k = 0; k < count; ++k) {
    if (waited[k].revents == 0) continue;
    if (waited[k].fd == changes.mount_table && (waited[k].revents & (POLLPRI | POLLERR)) != 0) {
      walk_every_way_again(changes);
      changed = true;
      continue;
    }
    for (int i = 0; i < changes.count; ++i)
      if (changes.watches[i].fd == waited[k].fd && read_watch_events(changes.watches[i])) changed = true;
  }
  fall_back_where_needed(changes);
  if (changes.next_look_ms != 0 && now_ms() >= changes.next_look_ms) {
    if (look_at_names(changes)) changed = true;
    changes.next_look_ms = now_ms() + NAME_LOOK_INTERVAL_MS;
  }
  return changed;
}
