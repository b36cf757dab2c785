// curvplot-render: runs the plotter's start-up and key loop without a window,
// from scripted keys and dialogue answers, and writes the final picture as a
// palette PNG through the VGA colours, optionally enlarged.
#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "definition/function_source.h"
#include "interaction/headless.h"
#include "platform/arguments.h"
#include "platform/display.h"
#include "platform/palette.h"
#include "platform/standard_streams.h"
#include "render/escapes.h"

namespace {

constexpr int FAILURE_STATUS = 2;
constexpr int MAX_SCALE = 16;
constexpr const char* DEFAULT_OUTPUT = "curvplot.png";

constexpr const char* HELP =
    "Usage: curvplot-render [--keys KEYS] [--answers TEXT] [--dialogue] [--scale N] [-o FILE] [DEFINITION]\n"
    "       curvplot-render --help | --version\n"
    "\n"
    "Runs curvplot's start-up dialogue and key loop without a window and writes\n"
    "the final picture as a PNG. Reads the definition file DEFINITION (default\n"
    "\"curvplot.ini\" in the current directory) as curvplot does.\n"
    "\n"
    "  --keys KEYS     the command keys to press in turn, one character per key code;\n"
    "                  \\\\ is a backslash, \\e is Esc, \\n a line feed, \\xHH any code\n"
    "                  (\\x00\\x47 is Home)\n"
    "  --answers TEXT  the dialogue's answers as typed, with \\n for each Enter and\n"
    "                  the same escapes; without it the default view applies (\"y\\n\")\n"
    "  --dialogue      stop before the first picture: write the screen as the\n"
    "                  questions and answers leave it (no keys are pressed)\n"
    "  --scale N       enlarge each pixel to N x N (1 to 16, default 1)\n"
    "  -o FILE         the PNG to write (default \"curvplot.png\"; \"-\" is standard output)\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n";

constexpr OptionRule OPTION_RULES[] = {
    {"--keys", true}, {"--answers", true}, {"--dialogue", false}, {"--scale", true}, {"-o", true},
};
constexpr ArgumentRules RULES{"curvplot-render", OPTION_RULES, "DEFINITION", 1};

// What the command line asks for.
struct Options {
  std::string keys;
  std::string answers;
  bool has_answers = false;
  bool dialogue = false;
  int scale = 1;
  std::string output = DEFAULT_OUTPUT;
  std::string definition;  // the definition file's name, empty for the default
};

// The outcome of reading an option's value: ok, or why not.
struct ArgumentResult {
  bool ok;
  std::string error;
};

// The bytes a --keys or --answers text stands for.
ArgumentResult decode(std::string_view text, std::string& bytes) {
  const EscapeResult decoded = decode_escapes(text, bytes);
  return {decoded.ok, decoded.ok ? "" : decoded.error};
}

// A whole number from 1 to MAX_SCALE, and nothing else.
ArgumentResult parse_scale(std::string_view text, int& scale) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, scale);
  if (error != std::errc() || stop != end || scale < 1 || scale > MAX_SCALE)
    return {false, "must be a whole number from 1 to " + std::to_string(MAX_SCALE)};
  return {true, {}};
}

// Reads the values of the options given into options; fails on a value that
// does not read, naming the option.
ArgumentResult read_option_values(const ParsedArguments& parsed, Options& options) {
  options.dialogue = option_value(RULES, parsed, "--dialogue") != nullptr;
  if (!parsed.operands.empty()) options.definition = parsed.operands[0];
  ArgumentResult result{true, {}};
  if (const char* keys = option_value(RULES, parsed, "--keys")) {
    result = decode(keys, options.keys);
    if (!result.ok) return {false, "--keys: " + result.error};
  }
  if (const char* answers = option_value(RULES, parsed, "--answers")) {
    result = decode(answers, options.answers);
    options.has_answers = true;
    if (result.ok && options.answers.find('\0') != std::string::npos)
      result = {false, "the answers cannot hold a NUL byte"};
    if (!result.ok) return {false, "--answers: " + result.error};
  }
  if (const char* scale = option_value(RULES, parsed, "--scale")) {
    result = parse_scale(scale, options.scale);
    if (!result.ok) return {false, "--scale: " + result.error};
  }
  if (const char* output = option_value(RULES, parsed, "-o")) {
    options.output = output;
    if (options.output.empty()) return {false, "-o: the file name is empty"};
  }
  return result;
}

// Where libpng's bytes go, and the system's reason for the first failed write.
struct PngSink {
  std::FILE* file;
  std::string* error;
};

// libpng reports an error by calling this, which must not return; a reason
// already given (a failed write's) is kept.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (sink->error->empty()) *sink->error = message;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Writes libpng's bytes; a short write fails with the system's reason.
void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  if (std::fwrite(data, 1, length, sink->file) != length) {
    *sink->error = std::strerror(errno);
    png_error(png, "write failed");
  }
}

void flush_png_bytes(png_structp) {}

// One raster row enlarged to scale pixels a column and packed two pixels a
// byte, the left one in the high nibble, into row.
void pack_row(int y, int scale, png_byte* row) {
  const int width = SCREEN_COLUMNS * scale;
  std::memset(row, 0, static_cast<size_t>(width + 1) / 2);
  for (int i = 0; i < width; ++i) {
    const png_byte colour = display.pixels[y][i / scale] & 0x0F;
    row[static_cast<size_t>(i / 2)] |= static_cast<png_byte>(i % 2 == 0 ? colour << 4 : colour);
  }
}

// Writes the raster as a 4-bit palette PNG with the 16 VGA colours to file,
// each pixel enlarged to scale x scale. Rows are not filtered and deflate
// codes runs: an image of few long runs compresses best and fastest so.
// False with error set (the system's reason for a failed write) on failure.
bool write_png(std::FILE* file, int scale, std::string& error) {
  PngSink sink{file, &error};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
  if (png == nullptr) {
    error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // A fixed row, not a container: nothing that libpng's longjmp could skip
  // over lives in this function's frame.
  static png_byte row[(SCREEN_COLUMNS * MAX_SCALE + 1) / 2];
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (error.empty()) error = "libpng could not start";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, write_png_bytes, flush_png_bytes);
  png_set_IHDR(png, info, SCREEN_COLUMNS * scale, SCREEN_ROWS * scale, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_color palette[PALETTE_SIZE];
  for (int i = 0; i < PALETTE_SIZE; ++i)
    palette[i] = {VGA_PALETTE_RGB[i].red, VGA_PALETTE_RGB[i].green, VGA_PALETTE_RGB[i].blue};
  png_set_PLTE(png, info, palette, PALETTE_SIZE);
  png_write_info(png, info);
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    pack_row(y, scale, row);
    for (int copy = 0; copy < scale; ++copy) png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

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
  std::fprintf(stderr, "curvplot-render: cannot write %s: %s\n", path.c_str(), reason.c_str());
  return false;
}

// Writes the picture through file and closes it; false with error set.
bool write_and_close(std::FILE* file, int scale, bool sync, std::string& error) {
  bool written = write_png(file, scale, error);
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

// Writes into a new temporary file beside target.path and renames it into
// place once it is complete and on disk; on any failure the old file is left
// as it was and the temporary file is removed. A replaced file keeps its mode.
bool replace_file(const std::string& shown, const Target& target, int scale) {
  std::string temporary = target.path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return report_failure(shown, std::strerror(errno));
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
  bool written = file != nullptr && write_and_close(file, scale, true, error);
  if (written && rename(temporary.c_str(), target.path.c_str()) != 0) {
    error = std::strerror(errno);
    written = false;
  }
  if (!written) {
    unlink(temporary.c_str());
    return report_failure(shown, error);
  }
  return true;
}

// Writes the picture to path ("-": standard output); on failure says why on standard error, and a
// file that was there is left intact wherever it can be replaced safely.
bool save_picture(const std::string& path, int scale) {
  if (path == "-") {
    std::string error;
    return write_and_close(stdout, scale, false, error) || report_failure("standard output", error);
  }
  const Target target = target_of(path);
  if (target.replace) return replace_file(path, target, scale);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return report_failure(path, std::strerror(errno));
  std::string error;
  return write_and_close(file, scale, false, error) || report_failure(path, error);
}

// The key codes of the unescaped --keys text, one byte each.
std::vector<int> key_codes(const std::string& keys) {
  std::vector<int> codes;
  for (const char c : keys) codes.push_back(static_cast<unsigned char>(c));
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  if (!guard_standard_descriptors()) return FAILURE_STATUS;
  // A file size limit then fails the write with EFBIG, reported, instead of
  // killing the program with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const ParsedArguments parsed = parse_arguments(RULES, argc, argv);
  if (parsed.action != ArgumentAction::RUN) {
    const int status = finish_arguments(RULES, parsed, HELP, CURVPLOT_VERSION, stdout, stderr);
    return status == 0 && !finish_standard_output(RULES.program) ? USAGE_ERROR_STATUS : status;
  }
  Options options;
  const ArgumentResult values = read_option_values(parsed, options);
  if (!values.ok) return report_usage_error(RULES.program, values.error, stderr);
  if (!options.definition.empty()) set_definition_file_name(options.definition.c_str());
  const std::vector<int> codes = key_codes(options.keys);
  const char* answers = options.has_answers ? options.answers.c_str() : nullptr;
  if (options.dialogue) {
    run_headless_dialogue(answers);
  } else {
    run_headless(codes.data(), static_cast<int>(codes.size()), answers);
  }
  return save_picture(options.output, options.scale) ? 0 : FAILURE_STATUS;
}
