/*
 * Joins a folder and a name into one path in the caller's buffer, with PWD tried before getcwd as
 * the folder's source.
 */
#include "files/absolute_name.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The shell's name of the working folder, when it is absolute and still names
// the working folder; null otherwise.
const char* shell_working_folder() {
  const char* pwd = std::getenv("PWD");
  struct stat named, working;
  // stat follows symbolic links, so a PWD that runs through one still matches "." by device and
  // inode.
  if (pwd == nullptr || pwd[0] != '/' || stat(pwd, &named) != 0 || stat(".", &working) != 0) return nullptr;
  return named.st_dev == working.st_dev && named.st_ino == working.st_ino ? pwd : nullptr;
}

}  // namespace

bool absolute_name(const char* name, char (&into)[PATH_MAX]) {
  if (name[0] == '\0') return false;
  char folder[PATH_MAX];
  if (name[0] == '/') {
    folder[0] = '\0';
  } else if (const char* pwd = shell_working_folder()) {
    if (std::strlen(pwd) >= sizeof folder) return false;
    std::strcpy(folder, pwd);
  } else if (getcwd(folder, sizeof folder) == nullptr) {
    return false;
  }
  const size_t folder_length = std::strlen(folder);
  // An empty folder leaves an absolute name unchanged, and the root "/" with "a" gives "/a", not
  // "//a".
  const char* separator = folder_length == 0 || folder[folder_length - 1] == '/' ? "" : "/";
  const int length = std::snprintf(into, sizeof into, "%s%s%s", folder, separator, name);
  // snprintf returns the length it needed, so PATH_MAX or more means the path was cut.
  return length > 0 && static_cast<size_t>(length) < sizeof into;
}
