/*
 * Reduces stat results to stamps and compares them field by field, so two looks at a name can be
 * told apart.
 */
#include "files/file_stamp.h"

namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

FileStamp stamp_of_name(const char* name) {
  struct stat status;
  // Every failure of stat counts as nothing found, a denied folder as much as a missing name.
  if (stat(name, &status) != 0) return FileStamp{false, 0, 0, 0, {}, {}};
  return stamp_of_status(status);
}

FileStamp stamp_of_status(const struct stat& status) {
  return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool same_stamp(const FileStamp& a, const FileStamp& b) {
  if (a.found != b.found) return false;
  return !a.found || (a.device == b.device && a.inode == b.inode && a.size == b.size &&
                      same_time(a.modified, b.modified) && same_time(a.changed, b.changed));
}
