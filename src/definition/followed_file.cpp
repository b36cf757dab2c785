#include "definition/followed_file.h"

#include <time.h>
#include <unistd.h>

#include "files/regular_file.h"

namespace {

int64_t nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// The wall clock, which the file systems' times follow.
int64_t wall_clock_ns() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

// The stamp's times lie so long before `when` that a change after it would
// change them.
bool settled_before(const FileStamp& stamp, int64_t when) {
  return nanoseconds(stamp.modified) < when - STAMP_SETTLED_NS && nanoseconds(stamp.changed) < when - STAMP_SETTLED_NS;
}

}  // namespace

// The file in use is opened afresh each time, since no descriptor is kept
// from the last redraw; a name that gives no regular file keeps it, and so
// does a failed open. (open_regular_file looks at the name before it opens,
// so a name that gives no regular file opens nothing.) The stamp is the
// opened descriptor's, since the name may change between a look and the
// open, and it is taken before the file is read: a change during the
// reading is a change of the stamp.
bool follow_file_by_name(FollowedFile& followed, const char* name) {
  close_followed_file(followed);
  const int64_t opening = wall_clock_ns();
  const RegularFileResult opened = open_regular_file(name);
  if (opened.fd < 0) return followed.in_use;
  followed = {true, opened.fd, opened.identity, opened.stamp, settled_before(opened.stamp, opening), false};
  return true;
}

bool followed_file_unchanged(const FollowedFile& followed, const char* name) {
  if (!followed.in_use || !followed.settled || followed.read_again) return false;
  return same_stamp(stamp_of_name(name), followed.stamp);
}

bool reopen_followed_file(FollowedFile& followed, const char* name) {
  if (!followed.in_use) return false;
  if (followed.fd >= 0) return true;
  const RegularFileResult opened = open_regular_file(name);
  if (opened.fd < 0) return false;
  if (!same_file(opened.identity, followed.identity)) {
    close(opened.fd);
    return false;
  }
  followed.fd = opened.fd;
  return true;
}

// A record that has never had a file in use may hold fd 0 (zero-initialised):
// only a file in use has a descriptor to close.
void close_followed_file(FollowedFile& followed) {
  if (followed.in_use && followed.fd >= 0) close(followed.fd);
  followed.fd = -1;
}

void forget_followed_file(FollowedFile& followed) {
  close_followed_file(followed);
  followed = FollowedFile{false, -1, NO_FILE, {}, false, false};
}
