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
  const FileIdentity identity = identity_of_descriptor(opened.fd);
  if (!identity.regular) {
    close(opened.fd);
    return {-1, NO_FILE};
  }
  return {opened.fd, identity};
}

}  // namespace

FollowStep follow_step(const FileIdentity& open, const FileIdentity& named) {
  if (named.regular && !same_file(open, named)) return FollowStep::OPEN_NAMED;
  return open.regular ? FollowStep::KEEP_OPEN : FollowStep::USE_NO_FILE;
}

// The name is looked at with stat first, so that a name that gives no
// regular file costs no open. The file in use is opened afresh each time,
// since no descriptor is kept from the last redraw; a failed open keeps it.
bool follow_file_by_name(FollowedFile& followed, const char* name) {
  close_followed_file(followed);
  const FileIdentity in_use = followed.in_use ? followed.identity : NO_FILE;
  const FileIdentity named = identity_of_name(name);
  if (follow_step(in_use, named) == FollowStep::USE_NO_FILE || !named.regular) return followed.in_use;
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
