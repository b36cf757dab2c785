#include "definition/followed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/regular_file.h"

namespace {

constexpr FileIdentity NO_FILE = {false, 0, 0};

FileIdentity identity_of(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return NO_FILE;
  return {true, status.st_dev, status.st_ino};
}

// What name refers to now, following symbolic links.
FileIdentity identity_of_name(const char* name) {
  struct stat status;
  if (stat(name, &status) != 0) return NO_FILE;
  return identity_of(status);
}

FileIdentity identity_of_descriptor(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return NO_FILE;
  return identity_of(status);
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}

// Puts the descriptor of a newly opened file in place of the open one.
void adopt_descriptor(FollowedFile& followed, int fd, const FileIdentity& identity) {
  if (followed.open) close(followed.fd);
  followed.open = true;
  followed.fd = fd;
  followed.identity = identity;
}

}  // namespace

FollowStep follow_step(const FileIdentity& open, const FileIdentity& named) {
  if (named.regular && !same_file(open, named)) return FollowStep::OPEN_NAMED;
  return open.regular ? FollowStep::KEEP_OPEN : FollowStep::USE_NO_FILE;
}

// The name is looked at with stat first, so that an unchanged file costs no
// open; the identity kept is the opened descriptor's, since the name may
// change between the look and the open. A failed open keeps the old file.
bool follow_file_by_name(FollowedFile& followed, const char* name) {
  const FileIdentity open = followed.open ? followed.identity : NO_FILE;
  if (follow_step(open, identity_of_name(name)) != FollowStep::OPEN_NAMED) return followed.open;
  const RegularFileResult opened = open_regular_file(name);
  if (opened.fd < 0) return followed.open;
  const FileIdentity identity = identity_of_descriptor(opened.fd);
  if (!identity.regular || same_file(open, identity)) {
    close(opened.fd);
    return followed.open;
  }
  adopt_descriptor(followed, opened.fd, identity);
  return true;
}

void forget_followed_file(FollowedFile& followed) {
  if (followed.open) close(followed.fd);
  followed = FollowedFile{false, -1, {}};
}
