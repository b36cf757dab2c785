// Following the definition file by its name: at each redraw the name is looked
// at again, and the regular file it refers to now is the one read, the same
// file or another that took its place. While the name is gone or names no
// regular file, the file last read stays in use, as it was last read.
#pragma once

#include <cstdint>

#include "files/file_identity.h"
#include "files/file_stamp.h"

// How long before a reading the stamp's times must lie for the stamp to tell
// a later change: the file systems' clocks tick coarsely (FAT's by 2 s), and
// a change within the tick of the last one leaves the stamp as it was.
constexpr int64_t STAMP_SETTLED_NS = 3'000'000'000;

// The file being read and which file it is. Its descriptor is open only
// while a redraw reads it: between redraws none is held, so that the file
// system that holds it can be unmounted.
struct FollowedFile {
  bool in_use;            // a file has been read, and stays in use while its name gives none
  int fd;                 // open while a redraw reads the file, -1 otherwise
  FileIdentity identity;  // of the file in use, when in_use
  FileStamp stamp;        // of the file in use, when in_use: as it was opened for its last reading
  bool settled;           // the stamp's times lay STAMP_SETTLED_NS before that opening
  bool read_again;        // a change was reported: the next follow opens the file, whatever its stamp
};

// Looks at name and opens the regular file it refers to now (the file in use, or another that takes its place)
// for this redraw. When the name gives none, the file in use stays in use,
// with no descriptor: it is gone from where it can be read, and what was
// read of it last stands. Returns whether a file is in use afterwards.
bool follow_file_by_name(FollowedFile& followed, const char* name);

// Whether name leads to the file in use, unchanged since it was opened for
// its last reading: the same stamp, settled, and no change reported since.
// One stat, and no descriptor: what was read of it then still holds.
bool followed_file_unchanged(const FollowedFile& followed, const char* name);

// Opens the file in use again by its name, for a reading between redraws;
// false (and no descriptor) when the name no longer leads to it.
bool reopen_followed_file(FollowedFile& followed, const char* name);

// Closes the descriptor, if open; the file stays in use.
void close_followed_file(FollowedFile& followed);

// Closes the open file, if any; the next follow starts as at program start.
void forget_followed_file(FollowedFile& followed);
