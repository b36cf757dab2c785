// curvplot-render: runs the plotter's start-up and key loop without a window,
// from scripted keys, mouse events and dialogue answers, and writes the final picture as a
// palette PNG through the VGA colours, optionally enlarged, or as an SVG or
// PDF picture of the same drawing, in the dark theme or the light one.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/display.h"
#include "base/palette.h"
#include "console/shown_text.h"
#include "console/standard_streams.h"
#include "definition/function_source.h"
#include "interaction/arguments.h"
#include "interaction/headless.h"
#include "interaction/save_view.h"
#include "interaction/size_option.h"
#include "interaction/title.h"
#include "pictures/pdf_picture.h"
#include "pictures/png_picture.h"
#include "pictures/svg_writer.h"
#include "render/events.h"
#include "render/render_options.h"

namespace {

constexpr int FAILURE_STATUS = 2;

constexpr const char* HELP =
    "Usage: curvplot-render [--keys KEYS] [--events EVENTS] [--answers TEXT] [--dialogue] [--size WxH] [--scale N] "
    "[--format FORMAT] [--theme THEME] [-o FILE] [DEFINITION...]\n"
    "       curvplot-render --help | --version\n"
    "\n"
    "Runs curvplot's start-up dialogue and key loop without a window and writes\n"
    "the final picture as a PNG, an SVG or a PDF. Reads the definition files\n"
    "DEFINITION (default \"curvplot.ini\" in the current directory; up to 8, each\n"
    "drawn in its own colour) as curvplot does.\n"
    "\n"
    "  --keys KEYS     the command keys to press in turn, one character per key code;\n"
    "                  \\\\ is a backslash, \\e is Esc, \\n a line feed, \\xHH any code\n"
    "                  (\\x00\\x47 is Home); s keeps the picture as the window's key s\n"
    "                  does, as curvplot-YYYYMMDD-HHMMSS.png and .svg here\n"
    "  --events EVENTS mouse events after the keys, separated by ';', on the picture's\n"
    "                  pixels (column 0 to W-1, row 0 to H-1; others are off the picture):\n"
    "                    wheel-in C R / wheel-out C R  one wheel notch away / towards\n"
    "                    wheel N C R                   N notches (fractions add up)\n"
    "                    drag C0 R0 C1 R1              left button from (C0,R0) to (C1,R1): pan\n"
    "                    box C0 R0 C1 R1               right button likewise: zoom into the box\n"
    "                    press B C R / release B C R   button B (left, right) down / up\n"
    "                    move C R                      the pointer moves\n"
    "                    key K                         the key of code K (key 27: Esc)\n"
    "                    resize W H                    the picture becomes W x H (W 64 to 8192,\n"
    "                                                  H 48 to 8192), keeping the View's\n"
    "                                                  centre and units per pixel\n"
    "  --answers TEXT  the dialogue's answers as typed, with \\n for each Enter and\n"
    "                  the same escapes; without it the default view applies (\"y\\n\")\n"
    "  --dialogue      stop before the first picture: write the screen as the\n"
    "                  questions and answers leave it (no keys are pressed)\n"
    "  --size WxH      the picture's width and height in pixels (W 64 to 8192, H 48 to\n"
    "                  8192; default 640x480)\n"
    "  --scale N       enlarge each pixel to N x N (1 to 16, default 1; the picture at\n"
    "                  most 10240 pixels on a side)\n"
    "  --format FORMAT png, svg or pdf (default: the output's extension, .png, .svg\n"
    "                  or .pdf in either case; png for a name without one and for \"-\")\n"
    "  --theme THEME   dark (the window's colours on black, the default) or light\n"
    "                  (darker colours on white, for paper)\n"
    "  -o FILE         the picture to write (default \"curvplot.png\", or .svg, .pdf\n"
    "                  as --format says; \"-\" is standard output)\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n";

// How the picture reaches its path: through a temporary file renamed over
// `path` (a regular file or a name not yet taken), or written directly (a
// device, a FIFO, standard output through /dev/stdout).
struct Target {
  bool replace;      // write beside it and rename into place
  std::string path;  // the name to replace: the path with its links followed
};

bool is_under_proc(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char resolved[PATH_MAX];
  if (realpath(directory.c_str(), resolved) == nullptr) return false;
  return std::strncmp(resolved, "/proc/", 6) == 0;
}

// Follows symbolic links to what they name. A link into /proc (as
// /dev/stdout is) names an open descriptor, which is written directly.
Target target_of(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (is_under_proc(current)) return {false, current};
    struct stat status;
    if (lstat(current.c_str(), &status) != 0) return {errno == ENOENT, current};
    if (S_ISREG(status.st_mode)) return {true, current};
    if (!S_ISLNK(status.st_mode)) return {false, current};
    char link[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), link, sizeof link - 1);
    if (n < 0) return {false, current};
    const std::string text(link, static_cast<size_t>(n));
    const size_t slash = current.rfind('/');
    current = text[0] == '/' || slash == std::string::npos ? text : current.substr(0, slash + 1) + text;
  }
  return {false, path};
}

bool report_failure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "curvplot-render: cannot write %s: %s\n", shown_text(path).c_str(), shown_text(reason).c_str());
  return false;
}

// Writes the picture in its format to file; false with error set.
bool write_picture(std::FILE* file, const Picture& picture, std::string& error) {
  const PaletteColour* palette = theme_palette(picture.theme);
  if (picture.format == PictureFormat::PDF) return write_pdf(file, display.drawing, palette, picture.scale, error);
  if (picture.format == PictureFormat::PNG) return write_png(file, picture.scale, palette, error);
  std::string svg;
  write_svg(display.drawing, palette, picture.scale, svg);
  if (std::fwrite(svg.data(), 1, svg.size(), file) == svg.size()) return true;
  error = std::strerror(errno);
  return false;
}

// Writes the picture through file and closes it; false with error set.
bool write_and_close(std::FILE* file, const Picture& picture, bool sync, std::string& error) {
  bool written = write_picture(file, picture, error);
  if (written && std::fflush(file) != 0) {
    error = std::strerror(errno);
    written = false;
  }
  if (written && sync && fsync(fileno(file)) != 0) {
    error = std::strerror(errno);
    written = false;
  }
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  return written;
}

// Writes all of bytes to fd, going on after a short write or a signal;
// false with errno set on failure.
bool write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

struct MemoryFreer {
  void operator()(char* bytes) const { std::free(bytes); }
};

// Writes the picture over the existing file at path, whose folder cannot take
// a temporary file or will not let one replace it. The PNG is made whole in memory first, so the file is
// touched only by the write of its complete new bytes; a failure of that write
// is said to leave the file incomplete. The file keeps its inode, mode, owner
// and other names.
bool write_in_place(const std::string& shown, const std::string& path, const Picture& picture) {
  char* bytes = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&bytes, &size);
  if (memory == nullptr) return report_failure(shown, std::strerror(errno));
  std::string error;
  const bool made = write_and_close(memory, picture, false, error);
  const std::unique_ptr<char, MemoryFreer> owner(bytes);
  if (!made) return report_failure(shown, error);
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return report_failure(shown, std::strerror(errno));
  bool written = write_all(fd, bytes, size) && ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
  if (!written) error = std::strerror(errno);
  if (close(fd) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  if (!written)
    return report_failure(
        shown, error + " (written in place, as its folder does not let it be replaced: the file may be incomplete)");
  return true;
}

// Whether the folder refused the temporary file, or its renaming over the
// file, for want of permission while the file to replace exists and may itself
// be writable: a folder that cannot be written, or a sticky one (as /tmp is),
// where only a file's owner may replace it.
bool folder_refuses_replacing(int error, const std::string& path) {
  struct stat status;
  return (error == EACCES || error == EPERM) && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The pattern of a temporary file's name beside path: path's name and six
// letters mkstemp fills, that name shortened so that the whole stays within
// the longest name a folder takes.
std::string temporary_beside(const std::string& path) {
  constexpr size_t SUFFIX = sizeof ".XXXXXX" - 1;
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start + std::min(path.size() - start, static_cast<size_t>(NAME_MAX) - SUFFIX)) + ".XXXXXX";
}

// Writes into a new temporary file beside target.path and renames it into
// place once it is complete and on disk; on any failure the old file is left
// as it was and the temporary file is removed. A replaced file keeps its mode.
// When the folder cannot take the temporary file or will not let it replace
// the file, an existing file is written in place instead.
bool replace_file(const std::string& shown, const Target& target, const Picture& picture) {
  std::string temporary = temporary_beside(target.path);
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    const int reason = errno;
    if (folder_refuses_replacing(reason, target.path)) return write_in_place(shown, target.path, picture);
    return report_failure(shown, std::strerror(reason));
  }
  struct stat old;
  mode_t mode = 0666;
  if (stat(target.path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  std::string error;
  std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    error = std::strerror(errno);
    close(fd);
  }
  bool written = file != nullptr && write_and_close(file, picture, true, error);
  int rename_error = 0;
  if (written && rename(temporary.c_str(), target.path.c_str()) != 0) {
    rename_error = errno;
    error = std::strerror(rename_error);
    written = false;
  }
  if (!written) {
    unlink(temporary.c_str());
    if (rename_error != 0 && folder_refuses_replacing(rename_error, target.path))
      return write_in_place(shown, target.path, picture);
    return report_failure(shown, error);
  }
  return true;
}

// The place a name leads to, its links followed: its folder's real path
// and its last component, whether or not the file is there.
std::string place_of(const std::string& name) {
  const std::string path = target_of(name).path;
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved) == nullptr) return path;
  return std::string(resolved) + "/" + last;
}

// Whether writing the picture to output ("-": standard output) would
// overwrite the definition file it is drawn from: the same device and inode,
// through whatever name or link leads to either, or, for a definition file
// that is not there (yet), the same place by name.
bool output_is_definition(const std::string& output, const char* definition) {
  struct stat read_from, written_to;
  if (stat(definition, &read_from) == 0 && S_ISREG(read_from.st_mode)) {
    const int looked = output == "-" ? fstat(STDOUT_FILENO, &written_to) : stat(output.c_str(), &written_to);
    if (looked == 0 && written_to.st_dev == read_from.st_dev && written_to.st_ino == read_from.st_ino) return true;
  }
  return output != "-" && place_of(output) == place_of(definition);
}

// Whether the output is standard output: "-", or a name the system gives
// its descriptor.
bool names_standard_output(const std::string& output) {
  return output == "-" || output == "/dev/stdout" || output == "/dev/fd/1" || output == "/proc/self/fd/1";
}

// Writes the picture to path ("-": standard output); on failure says why on standard error, and a
// file that was there is left intact wherever it can be replaced safely.
bool save_picture(const std::string& path, const Picture& picture) {
  if (standard_output_was_closed() && names_standard_output(path))
    return report_failure(path == "-" ? "standard output" : path, std::strerror(EBADF));
  if (path == "-") {
    std::string error;
    return write_and_close(stdout, picture, false, error) || report_failure("standard output", error);
  }
  const Target target = target_of(path);
  if (target.replace) return replace_file(path, target, picture);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return report_failure(path, std::strerror(errno));
  std::string error;
  return write_and_close(file, picture, false, error) || report_failure(path, error);
}

// Whether a key s could not keep the view.
bool view_save_failed = false;

// Key s among the keys: the picture as shown kept in the current folder, as
// the window keeps it; a failure is said on standard error and makes the
// exit status 2.
const char* save_view_here(void*) {
  static char title[TITLE_SIZE];
  if (!save_view(write_png, std::time(nullptr), title, sizeof title)) {
    constexpr const char* WINDOW_NAME = "curvplot \xE2\x80\x94 ";
    const size_t skip = std::strncmp(title, WINDOW_NAME, std::strlen(WINDOW_NAME)) == 0 ? std::strlen(WINDOW_NAME) : 0;
    std::fprintf(stderr, "curvplot-render: %s\n", title + skip);
    view_save_failed = true;
  }
  return title;
}

// The key codes of the unescaped --keys text, one byte each, then the codes
// of the --events.
std::vector<int> key_codes(const RenderOptions& options) {
  std::vector<int> codes;
  for (const char c : options.keys) codes.push_back(static_cast<unsigned char>(c));
  codes.insert(codes.end(), options.events.codes.begin(), options.events.codes.end());
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  if (!guard_standard_descriptors()) return FAILURE_STATUS;
  // A file size limit then fails the write with EFBIG, reported, instead of
  // killing the program with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const RenderCommandLine command = read_render_command_line(argc, argv);
  if (command.parsed.action != ArgumentAction::RUN) {
    const int status = finish_arguments(RENDER_RULES, command.parsed, HELP, CURVPLOT_VERSION, stdout, stderr);
    return status == 0 && !finish_standard_output(RENDER_RULES.program) ? USAGE_ERROR_STATUS : status;
  }
  if (command.action == ArgumentAction::USAGE_ERROR)
    return report_usage_error(RENDER_RULES.program, command.problem, stderr);
  const RenderOptions& options = command.options;
  set_definition_file_names(options.definitions.data(), static_cast<int>(options.definitions.size()));
  for (int i = 0; i < function_source_count(); ++i) {
    const char* definition = function_source_name(i);
    if (output_is_definition(options.output, definition)) {
      const std::string shown = options.output == "-" ? "standard output" : shown_text(options.output);
      std::fprintf(stderr, "curvplot-render: cannot write %s: it is the definition file %s\n", shown.c_str(),
                   shown_text(definition).c_str());
      return FAILURE_STATUS;
    }
  }
  const std::vector<int> codes = key_codes(options);
  const std::vector<MouseEvent>& mice = options.events.mice;
  const char* answers = options.has_answers ? options.answers.c_str() : nullptr;
  if (options.dialogue) {
    run_headless_dialogue(answers, options.size);
  } else {
    const std::vector<PictureSize>& sizes = options.events.sizes;
    run_headless_script({codes.data(), static_cast<int>(codes.size()), mice.data(), static_cast<int>(mice.size()),
                         sizes.data(), static_cast<int>(sizes.size()), save_view_here},
                        answers, options.size);
  }
  const bool saved = save_picture(options.output, options.picture);
  return saved && !view_save_failed ? 0 : FAILURE_STATUS;
}
