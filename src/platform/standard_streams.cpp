/*
 * Plugs closed descriptors in ascending order at the start, and at the end treats output as
 * written only if flush, error flag and close all succeed.
 */
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, which is fd: the ones below are open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

bool finish_standard_output(const char* program) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  // Saved before fclose can overwrite it, so the first failure is reported; it may still be 0 when
  // only the error flag of an earlier write is set.
  int error = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && !closed) error = errno;
  if (flushed && closed) return true;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
               error != 0 ? std::strerror(error) : "write error");
  return false;
}
