#include "interaction/save_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/display.h"
#include "console/shown_text.h"
#include "pictures/svg_writer.h"

namespace {

constexpr size_t STEM_SIZE = 64;

// "curvplot-20270102-134501", with "-n" after it for the nth name.
void name_stem(std::time_t now, int n, char* stem) {
  std::tm local{};
  localtime_r(&now, &local);
  const size_t length = std::strftime(stem, STEM_SIZE, "curvplot-%Y%m%d-%H%M%S", &local);
  if (n > 1) std::snprintf(stem + length, STEM_SIZE - length, "-%d", n);
}

// Reserves the name for a file of ours: created empty, never one that was there.
// 0 when reserved, else the system's reason (EEXIST: the name was there).
int reserve_name(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// Reserves stem.png and stem.svg for the first n that has both free; the stem
// taken, or the reason why none could be.
int reserve_free_names(std::time_t now, char* stem) {
  for (int n = 1; n <= MOST_SAVE_NAMES; ++n) {
    name_stem(now, n, stem);
    const std::string png = std::string(stem) + ".png";
    int reason = reserve_name(png);
    if (reason == EEXIST) continue;
    if (reason != 0) return reason;
    reason = reserve_name(std::string(stem) + ".svg");
    if (reason == 0) return 0;
    unlink(png.c_str());
    if (reason != EEXIST) return reason;
  }
  return EEXIST;
}

// The bytes written to a new temporary file beside name, then renamed over
// it once complete and on disk; the temporary file is removed on failure. 0,
// or the system's reason.
template <typename Write>
int fill_through_temporary(const std::string& name, Write write) {
  std::string temporary = name + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  const mode_t mask = umask(0);
  umask(mask);
  std::FILE* file = fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
  int reason = file == nullptr ? errno : 0;
  if (file == nullptr) close(fd);
  if (reason == 0 && !write(file)) reason = errno != 0 ? errno : EIO;
  if (reason == 0 && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) reason = errno;
  if (file != nullptr && std::fclose(file) != 0 && reason == 0) reason = errno;
  if (reason == 0 && rename(temporary.c_str(), name.c_str()) != 0) reason = errno;
  if (reason != 0) unlink(temporary.c_str());
  return reason;
}

int write_both(PngWriter write_png, const char* stem) {
  const PaletteColour* colours = theme_palette(Theme::DARK);
  const std::string png = std::string(stem) + ".png", svg = std::string(stem) + ".svg";
  int reason = fill_through_temporary(png, [&](std::FILE* file) {
    std::string error;
    errno = 0;
    return write_png(file, 1, colours, error);
  });
  if (reason != 0) return reason;
  std::string text;
  write_svg(display.drawing, colours, 1, text);
  return fill_through_temporary(svg, [&](std::FILE* file) {
    errno = 0;
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  });
}

// The current folder's path for a message, its control characters shown
// as ^[ and so on, or "the current folder".
std::string current_folder() {
  char path[4096];
  return getcwd(path, sizeof path) != nullptr ? shown_text(path) : "the current folder";
}

}  // namespace

bool save_view(PngWriter write_png, std::time_t now, char* title, size_t size) {
  char stem[STEM_SIZE];
  int reason = reserve_free_names(now, stem);
  if (reason == 0) {
    reason = write_both(write_png, stem);
    if (reason != 0) {
      unlink((std::string(stem) + ".png").c_str());
      unlink((std::string(stem) + ".svg").c_str());
    }
  }
  if (reason == 0) {
    std::snprintf(title, size, "curvplot \xE2\x80\x94 saved %s.png and .svg", stem);
    return true;
  }
  const char* why = reason == EEXIST ? "every name for this second is taken" : std::strerror(reason);
  std::snprintf(title, size, "curvplot \xE2\x80\x94 the picture was not saved in %s: %s", current_folder().c_str(),
                why);
  return false;
}
