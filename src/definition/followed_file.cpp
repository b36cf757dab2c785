#include "definition/followed_file.h"

#include <unistd.h>

#include "files/regular_file.h"

namespace {

// The regular file name refers to, opened, with which file it is; fd -1
// when there is none. The identity is the opened descriptor's, since the
// name may change between a look and the open.
struct OpenedFile {
  int fd;
  FileIdentity identity;
};

OpenedFile open_named(const char* name) {
  const RegularFileResult opened = open_regular_file(name);
  if (opened.fd < 0) return {-1, NO_FILE};
  return {opened.fd, opened.identity};
}

}  // namespace

// The file in use is opened afresh each time, since no descriptor is kept
// from the last redraw; a name that gives no regular file keeps it, and so
// does a failed open. (open_regular_file looks at the name before it opens,
// so a name that gives no regular file opens nothing.)
bool follow_file_by_name(FollowedFile& followed, const char* name) {
  close_followed_file(followed);
  const OpenedFile opened = open_named(name);
  if (opened.fd < 0) return followed.in_use;
  followed = {true, opened.fd, opened.identity};
  return true;
}

bool reopen_followed_file(FollowedFile& followed, const char* name) {
  if (!followed.in_use) return false;
  if (followed.fd >= 0) return true;
  const OpenedFile opened = open_named(name);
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
  followed = FollowedFile{false, -1, {}};
}
