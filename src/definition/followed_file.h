// Following the definition file by its name: at each redraw the name is looked
// at again, and when it now refers to another regular file than the one open,
// that file takes the open one's place. While the name is gone or names no
// regular file, the file last open goes on being read.
#pragma once

#include <sys/types.h>

// Which regular file a name or an open descriptor refers to.
struct FileIdentity {
  bool regular;  // false: no regular file (missing, a directory, a FIFO, ...)
  dev_t device;
  ino_t inode;
};

// What a redraw does about the file it reads.
enum class FollowStep {
  KEEP_OPEN,    // go on reading the file that is open
  OPEN_NAMED,   // open the regular file the name refers to now, in place of any open one
  USE_NO_FILE,  // nothing is open and the name gives nothing: the parabola
};

// The decision as a function of two states: the file open (regular false when
// none is) and what the name refers to now.
FollowStep follow_step(const FileIdentity& open, const FileIdentity& named);

// The file being read and which file it is.
struct FollowedFile {
  bool open;              // fd is an open descriptor
  int fd;                 // the file being read, when open
  FileIdentity identity;  // of the open file, when open
};

// Looks at name and applies follow_step to followed: opens the named file when it
// is another regular file than the one open, closing the old one only once the
// new one is open. Returns whether a file is open afterwards.
bool follow_file_by_name(FollowedFile& followed, const char* name);

// Closes the open file, if any; the next follow starts as at program start.
void forget_followed_file(FollowedFile& followed);
