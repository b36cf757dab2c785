#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::REGULAR;
  if (S_ISDIR(mode)) return FileKind::DIRECTORY;
  if (S_ISFIFO(mode)) return FileKind::FIFO;
  if (S_ISCHR(mode)) return FileKind::CHARACTER_DEVICE;
  if (S_ISBLK(mode)) return FileKind::BLOCK_DEVICE;
  if (S_ISSOCK(mode)) return FileKind::SOCKET;
  return FileKind::UNREADABLE;
}

RegularFileResult failed(int error) {
  return {-1, error == ENOENT || error == ENOTDIR ? FileKind::MISSING : FileKind::UNREADABLE, error, NO_FILE, {}};
}

}  // namespace

// The kind is checked before the open, so a device is never opened, and again
// on the open descriptor, since the name may have been replaced in between;
// O_NONBLOCK keeps such a replacement by a FIFO from blocking the open.
RegularFileResult open_regular_file(const char* name) {
  struct stat before;
  if (stat(name, &before) != 0) return failed(errno);
  if (!S_ISREG(before.st_mode)) return {-1, kind_of(before.st_mode), 0, NO_FILE, {}};
  int fd;
  do {
    fd = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    const int error = errno;
    close(fd);
    return failed(error);
  }
  if (!S_ISREG(opened.st_mode)) {
    close(fd);
    return {-1, kind_of(opened.st_mode), 0, NO_FILE, {}};
  }
  return {fd, FileKind::REGULAR, 0, identity_of(opened), stamp_of_status(opened)};
}

const char* file_kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::REGULAR: return "a regular file";
    case FileKind::DIRECTORY: return "a directory";
    case FileKind::FIFO: return "a FIFO";
    case FileKind::CHARACTER_DEVICE: return "a character device";
    case FileKind::BLOCK_DEVICE: return "a block device";
    case FileKind::SOCKET: return "a socket";
    case FileKind::MISSING: return "missing";
    case FileKind::UNREADABLE: return "unreadable";
  }
  return "unreadable";
}
