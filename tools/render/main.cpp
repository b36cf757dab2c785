// curvplot-render: runs the plotter's start-up and key loop without a window,
// from scripted keys and dialogue answers, and writes the final picture as a
// palette PNG through the VGA colours, optionally enlarged.
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "definition/function_source.h"
#include "interaction/headless.h"
#include "platform/display.h"
#include "platform/palette.h"

namespace {

constexpr int FAILURE_STATUS = 2;
constexpr int MAX_SCALE = 16;
constexpr const char* DEFAULT_OUTPUT = "curvplot.png";

constexpr const char* USAGE =
    "usage: curvplot-render [--keys KEYS] [--answers TEXT] [--dialogue] [--scale N] [-o FILE]\n"
    "                       [DEFINITION]\n"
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
    "  -o FILE         the PNG to write (default \"curvplot.png\")\n"
    "  --help          show this text\n";

// What the command line asks for.
struct Options {
  std::string keys;
  std::string answers;
  bool has_answers = false;
  bool dialogue = false;
  int scale = 1;
  std::string output = DEFAULT_OUTPUT;
  std::string definition;  // the definition file's name, empty for the default
  bool help = false;
};

// The outcome of reading the command line or an escaped text: ok, or why not.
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

// Reads the arguments into options; fails on an unknown option, a missing
// value or a value that does not read.
ArgumentResult parse_arguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    if (option == "--dialogue") {
      options.dialogue = true;
      continue;
    }
    if (!option.empty() && option[0] != '-' && options.definition.empty()) {
      options.definition = option;
      continue;
    }
    if (option != "--keys" && option != "--answers" && option != "--scale" && option != "-o")
      return {false, "unknown argument '" + std::string(option) + "'"};
    if (i + 1 == argc) return {false, std::string(option) + " needs a value"};
    const std::string_view value = argv[++i];
    ArgumentResult result{true, {}};
    if (option == "--keys") {
      result = decode(value, options.keys);
    } else if (option == "--answers") {
      result = decode(value, options.answers);
      options.has_answers = true;
      if (result.ok && options.answers.find('\0') != std::string::npos)
        result = {false, "the answers cannot hold a NUL byte"};
    } else if (option == "--scale") {
      result = parse_scale(value, options.scale);
    } else {
      options.output = value;
      if (options.output.empty()) result = {false, "the file name is empty"};
    }
    if (!result.ok) return {false, std::string(option) + ": " + result.error};
  }
  return {true, {}};
}

// libpng reports an error by calling this, which must not return.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// One raster row enlarged to scale pixels a column, into row.
void enlarge_row(int y, int scale, std::vector<png_byte>& row) {
  for (int x = 0; x < SCREEN_COLUMNS; ++x)
    std::memset(&row[static_cast<size_t>(x) * scale], display.pixels[y][x], scale);
}

// Writes the raster as an 8-bit palette PNG with the 16 VGA colours to file,
// each pixel enlarged to scale x scale. False with error set when libpng fails.
bool write_png(std::FILE* file, int scale, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
  if (png == nullptr) {
    error = "libpng could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row(static_cast<size_t>(SCREEN_COLUMNS) * scale);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (error.empty()) error = "libpng could not start";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, SCREEN_COLUMNS * scale, SCREEN_ROWS * scale, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[PALETTE_SIZE];
  for (int i = 0; i < PALETTE_SIZE; ++i)
    palette[i] = {VGA_PALETTE_RGB[i].red, VGA_PALETTE_RGB[i].green, VGA_PALETTE_RGB[i].blue};
  png_set_PLTE(png, info, palette, PALETTE_SIZE);
  png_write_info(png, info);
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    enlarge_row(y, scale, row);
    for (int copy = 0; copy < scale; ++copy) png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes the picture to path; on failure says why on standard error and
// removes the file when this run created it (never a file that was there).
bool save_picture(const std::string& path, int scale) {
  struct stat before;
  const bool existed = stat(path.c_str(), &before) == 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "curvplot-render: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  std::string error;
  bool written = write_png(file, scale, error);
  if (std::fclose(file) != 0 && written) {
    error = std::strerror(errno);
    written = false;
  }
  if (!written) {
    std::fprintf(stderr, "curvplot-render: cannot write %s: %s\n", path.c_str(), error.c_str());
    if (!existed) std::remove(path.c_str());
  }
  return written;
}

// The key codes of the unescaped --keys text, one byte each.
std::vector<int> key_codes(const std::string& keys) {
  std::vector<int> codes;
  for (const char c : keys) codes.push_back(static_cast<unsigned char>(c));
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const ArgumentResult arguments = parse_arguments(argc, argv, options);
  if (!arguments.ok) {
    std::fprintf(stderr, "curvplot-render: %s\n(curvplot-render --help shows the usage)\n",
                 arguments.error.c_str());
    return FAILURE_STATUS;
  }
  if (options.help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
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
