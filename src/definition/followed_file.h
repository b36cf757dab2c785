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
  KEEP_OPEN,    // go on with the file in use
  OPEN_NAMED,   // open the regular file the name refers to now, in place of the one in use
  USE_NO_FILE,  // no file is in use and the name gives nothing: the parabola
};

// The decision as a function of two states: the file open (regular false when
// none is) and what the name refers to now.
FollowStep follow_step(const FileIdentity& open, const FileIdentity& named);

// The file being read and which file it is. Its descriptor is open only
// while a redraw reads it: between redraws none is held, so that the file
// system that holds it can be unmounted.
struct FollowedFile {
  bool in_use;            // a file has been read, and stays in use while its name gives none
  int fd;                 // open while a redraw reads the file, -1 otherwise
  FileIdentity identity;  // of the file in use, when in_use
};

// Looks at name and applies follow_step to followed: opens the regular file
// the name refers to now (the file in use, or another that takes its place)
// for this redraw. When the name gives none, the file in use stays in use,
// with no descriptor: it is gone from where it can be read, and what was
// read of it last stands. Returns whether a file is in use afterwards.
bool follow_file_by_name(FollowedFile& followed, const char* name);

// Opens the file in use again by its name, for a reading between redraws;
// false (and no descriptor) when the name no longer leads to it.
bool reopen_followed_file(FollowedFile& followed, const char* name);

// Closes the descriptor, if open; the file stays in use.
void close_followed_file(FollowedFile& followed);

// Closes the open file, if any; the next follow starts as at program start.
void forget_followed_file(FollowedFile& followed);
