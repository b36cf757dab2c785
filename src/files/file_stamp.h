// What stat says of a file that tells one version of it from another: which
// file it is (device and inode), its size, and the times of its last
// modification and change, to the nanosecond. Any write, truncation, rename
// over the name or change of its attributes changes the stamp, except one
// that falls within the same tick of the file system's clock as the last.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

struct FileStamp {
  bool found;  // stat found something under the name
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified, changed;
};

// The stamp of what the name leads to now; found false when nothing is there.
FileStamp stamp_of_name(const char* name);

// The stamp of what a stat (or fstat) gave.
FileStamp stamp_of_status(const struct stat& status);

// Both found nothing, or found the same file with the same size and times.
bool same_stamp(const FileStamp& a, const FileStamp& b);
