// Opening the definition file: only a regular file counts. A name that is
// missing or names a directory, FIFO, device or socket is no file at all, and
// the open never blocks (a FIFO without a writer would otherwise wait).
#pragma once

#include "files/file_identity.h"
#include "files/file_stamp.h"

enum class FileKind {
  REGULAR,
  MISSING,
  DIRECTORY,
  FIFO,
  CHARACTER_DEVICE,
  BLOCK_DEVICE,
  SOCKET,
  UNREADABLE,  // it exists but cannot be examined or opened; error says why
};

struct RegularFileResult {
  int fd;                 // an open descriptor when kind is REGULAR, else -1
  FileKind kind;          // what the name refers to
  int error;              // errno of the failed step when kind is MISSING or UNREADABLE
  FileIdentity identity;  // which file is open, when fd is
  FileStamp stamp;        // of the file open, when fd is, as fstat gave it after the open
};

// Opens name for reading when it names a regular file (following symbolic
// links); otherwise opens nothing and says what the name refers to.
RegularFileResult open_regular_file(const char* name);

// "a directory", "a FIFO", "a character device", ... for a kind that is not
// REGULAR, MISSING or UNREADABLE; "a regular file" for REGULAR.
const char* file_kind_name(FileKind kind);
