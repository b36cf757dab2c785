#include "console/standard_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The module's state: what the start found.
struct StandardStreams {
  bool output_was_closed;
};

StandardStreams streams{false};

}  // namespace

bool guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) streams.output_was_closed = true;
    // The lowest free number is taken, which is fd: the ones below are open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

bool standard_output_was_closed() { return streams.output_was_closed; }

bool finish_standard_output(const char* program) {
  if (streams.output_was_closed) {
    std::fclose(stdout);
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(EBADF));
    return false;
  }
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  int error = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (flushed && !closed) error = errno;
  if (flushed && closed) return true;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
               error != 0 ? std::strerror(error) : "write error");
  return false;
}

bool in_background_of_terminal(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground != -1 && foreground != getpgrp();
}

// Whether the terminal on fd stops a job in the background that writes to
// it (stty tostop). Reading its modes is allowed from the background.
bool stops_background_writes(int fd) {
  termios modes;
  return tcgetattr(fd, &modes) == 0 && (modes.c_lflag & TOSTOP) != 0;
}

void write_prompt(const char* text) {
  if (isatty(STDOUT_FILENO) == 0) {
    std::fputs(text, stdout);  // flushed before the next read
    return;
  }
  sigset_t terminal_stop, kept;
  sigemptyset(&terminal_stop);
  sigaddset(&terminal_stop, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &terminal_stop, &kept);
  if (!in_background_of_terminal(STDOUT_FILENO) || !stops_background_writes(STDOUT_FILENO)) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}
