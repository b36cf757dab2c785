// Which regular file a name or an open descriptor refers to: its device and
// inode, the one rule by which the open, the following of a name and the
// file watch tell one file from another.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

struct FileIdentity {
  bool regular;  // false: no regular file (missing, a directory, a FIFO, ...)
  dev_t device;
  ino_t inode;
};

constexpr FileIdentity NO_FILE = {false, 0, 0};

// The file a stat or fstat looked at: NO_FILE unless it is a regular file.
inline FileIdentity identity_of(const struct stat& status) {
  return S_ISREG(status.st_mode) ? FileIdentity{true, status.st_dev, status.st_ino} : NO_FILE;
}

// What name refers to now, following symbolic links.
inline FileIdentity identity_of_name(const char* name) {
  struct stat status;
  return stat(name, &status) == 0 ? identity_of(status) : NO_FILE;
}

// Both are regular files, and the same one.
constexpr bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}
