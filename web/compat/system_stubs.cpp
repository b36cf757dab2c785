// What the WebAssembly build's C library lacks or answers unlike Linux, made
// to answer as the core expects, for that build only:
// - no inotify: asking for a descriptor fails, so the file watch does
//   without one, as it does natively when inotify cannot be had;
// - getpid() is always 42 there: under node it is node's own process id,
//   so that temporary names of processes running at once differ;
// - the first umask() answers 0777 there: the mask starts as the usual 022.
#include <emscripten.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

mode_t file_mode_mask = 022;

}  // namespace

// clang-format off
EM_JS(int, process_id_of_node, (), {
  return typeof process !== "undefined" && process.pid ? process.pid : 42;
});
// clang-format on

extern "C" {

int inotify_init1(int) {
  errno = ENOSYS;
  return -1;
}

int inotify_init() {
  errno = ENOSYS;
  return -1;
}

int inotify_add_watch(int, const char*, uint32_t) {
  errno = EBADF;
  return -1;
}

int inotify_rm_watch(int, int) {
  errno = EBADF;
  return -1;
}

pid_t getpid() { return process_id_of_node(); }

mode_t umask(mode_t mask) {
  const mode_t old = file_mode_mask;
  file_mode_mask = mask & 0777;
  return old;
}
}
