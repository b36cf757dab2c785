// curvplot-render as a program: the PNG it writes, decoded, must hold the
// core's raster for the same keys and answers, pixel for pixel, through the
// exact VGA colours; bad arguments and unwritable outputs end with status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <png.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/display.h"
#include "base/palette.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "scratch_folder.h"

// Starts the program under test in a child process and checks the files, messages and exit status
// it leaves, while the core runs inside the test process to supply the expected picture. A picture
// test passes the same input down both ways: run_headless draws into the shared display raster,
// run_render writes a PNG, and decode_png unpacks it for a comparison with that raster. The
// current directory is shared too, since definition files, pictures and captured output are found
// there by relative name. The definition file names set for the core are process-wide state and do
// not reach the child, so tests that change them also pass the names as arguments and put the
// default back at the end.
extern char** environ;

namespace {

// A decoded PNG: its size, palette and colour indices (empty when not a
// readable 4-bit palette image).
struct DecodedPng {
  int width = 0, height = 0;
  std::vector<png_color> palette;
  // One byte a pixel, row after row from the top: pixel (x, y) is at y * width + x.
  std::vector<png_byte> indices;
  // The on_png_error handler writes here through the pointer given to libpng. Width and height may
  // already be set when decoding fails, so an empty error is what tells a complete image.
  std::string error;
};

// libpng requires that its error handler does not return. This one saves the message in the string
// registered by decode_png, then jumps back to that function's setjmp, where the cleanup is.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

DecodedPng decode_png(const std::string& path) {
  DecodedPng image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    image.error = "cannot open " + path;
    return image;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &image.error, on_png_error, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared ahead of setjmp, so that a jump out of libpng does not leave its scope and skip its
  // destructor.
  std::vector<png_bytep> rows;
  // A libpng error in any call below comes back here with a nonzero value. The indices may be half
  // filled by then, so they are cleared before the image is returned with its error.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    image.indices.clear();
    return image;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // Tested before the unpacking is set up, because png_read_update_info changes the reported bit
  // depth to 8. Raising the mismatch through png_error sends it down the same cleanup path as a
  // damaged file.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 4)
    png_error(png, "not a 4-bit palette image");
  // Packed rows hold two pixels a byte. Unpacking makes a row exactly width bytes long, which is
  // the layout that the buffer and the row pointers below count on.
  png_set_packing(png);  // one index a byte
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  png_colorp palette = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &palette, &entries);
  // The palette pointer refers to memory that libpng frees with the info struct, so the entries
  // are copied out now.
  image.palette.assign(palette, palette + entries);
  image.indices.resize(static_cast<size_t>(image.width) * image.height);
  // The row pointers lead straight into indices, so it must have its final size before they are
  // taken: a later resize could move the buffer away from under them.
  for (int y = 0; y < image.height; ++y) rows.push_back(&image.indices[static_cast<size_t>(y) * image.width]);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return image;
}

// What a run of the program left: its exit status and standard error.
struct ProgramRun {
  // The program's exit status, or -1 when the fork failed or a signal ended the program. The child
  // itself ends with 125, 126 or 127 when it gets no further than the privileges, the redirection
  // or the execve.
  int status;
  std::string output_text;
  std::string error_text;
};

// Gives the whole file, zero bytes included, so it serves for comparing PNGs too. A file that
// cannot be opened gives an empty string, so two missing files would compare as equal.
std::string file_text(const char* path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// An exit status sent by the child before the program starts. It has to differ from the 0 and 2
// that the tests expect of the program, and from 126 and 127 below.
constexpr int CANNOT_DROP = 125;

// How a run is set up: where its standard output goes (appended to, as by
// the shell's >>, or emptied first), and whether it runs without the
// privilege that lets root write into any folder.
struct RunSetting {
  // Rows of tests fill this struct by position, as in {"curvplot.ini", true}, so the order of the
  // fields matters.
  const char* standard_output = "stdout.txt";
  bool append = false;
  bool unprivileged = false;
};

// Runs curvplot-render with arguments in the current directory. An
// unprivileged run of root drops the capabilities to override permissions
// and to act as any file's owner from what the program may have; the status is CANNOT_DROP when that is
// not allowed here.
ProgramRun run_render(const std::vector<std::string>& arguments, RunSetting setting = {}) {
  // Built before the fork, so the child has only system calls left to make. The pointers refer to
  // the caller's strings, which outlive the call, and execve does not write to them despite its
  // parameter type.
  std::vector<char*> argv{const_cast<char*>(CURVPLOT_RENDER)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return {-1, "", "cannot start " CURVPLOT_RENDER};
  if (pid == 0) {
    // With append set, the file must not be truncated: a definition file used as standard output
    // would otherwise be emptied before the program could look at it.
    const int out = open(setting.standard_output, O_WRONLY | O_CREAT | (setting.append ? O_APPEND : O_TRUNC), 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves through _exit, which neither runs the test process's exit handlers nor
    // flushes the copies of its buffered output a second time.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // Dropping a capability from the bounding set takes effect at the execve: root's new program
    // gets no capability outside that set. Another user has no such override to lose and runs as
    // it is.
    const bool drop = setting.unprivileged && geteuid() == 0;
    if (drop &&
        (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 || prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0) != 0))
      _exit(CANNOT_DROP);
    execve(CURVPLOT_RENDER, argv.data(), environ);
    _exit(127);
  }
  // The child must have ended before its output files are read, or they could still be incomplete.
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  // When the run appended to an existing file, this text begins with what the file held before.
  const std::string output = file_text(setting.standard_output);
  return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, output, file_text("stderr.txt")};
}

// Each test runs in a fresh directory of its own, where curvplot-render and
// the core both look for "curvplot.ini".
class render : public testing::Test {
 protected:
  static void write_definition_file(const char* text) { write_file("curvplot.ini", text); }

 private:
  // GoogleTest builds a new fixture object for each test, so the folder lasts exactly as long as
  // one test.
  ScratchFolder folder_{"render", ScratchFolder::ENTER};
};

// Runs the core for codes and answers, then the program for its escaped
// arguments, and compares the decoded picture with the raster at scale.
void expect_same_picture(const std::vector<int>& codes, const char* answers, const std::vector<std::string>& arguments,
                         int scale, PictureSize size = DEFAULT_PICTURE) {
  // Leaves the expected raster in display, where it stays for the caller to examine further after
  // this function returns.
  run_headless(codes.data(), static_cast<int>(codes.size()), answers, nullptr, 0, size);
  std::vector<std::string> with_output = arguments;
  // The output option goes in front of the caller's arguments because they may contain "--", after
  // which "-o" would be read as a definition file's name.
  with_output.insert(with_output.begin(), {"-o", "picture.png"});
  const ProgramRun run = run_render(with_output);
  // A fatal assertion returns from this helper only. The caller goes on, so its later rows still
  // run and a changed definition file name is still put back.
  ASSERT_EQ(run.status, 0) << run.error_text;
  const DecodedPng image = decode_png("picture.png");
  ASSERT_EQ(image.error, "");
  ASSERT_EQ(image.width, size.width * scale);
  ASSERT_EQ(image.height, size.height * scale);
  ASSERT_EQ(image.palette.size(), static_cast<size_t>(PALETTE_SIZE));
  int mismatches = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Integer division maps each scale by scale block to one raster pixel: at scale 3, picture
      // columns 6, 7 and 8 all compare with raster column 2.
      const int expected = raster_row(display, y / scale)[x / scale];
      const int found = image.indices[static_cast<size_t>(y) * image.width + x];
      // Every mismatch is counted, but only the first five are reported one by one, since a wrong
      // picture could differ in hundreds of thousands of pixels.
      if (found != expected && mismatches++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << found << ", the raster has " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Lines of bounds alternate with formulas: sin(x) applies from -3.14159 to 0, and x^2 from 0 on
// with its upper bound left out.
const char* const EXAMPLE_DEFINITION = "-3.14159, 0\nsin(x)\n0,\nx^2\n";

}  // namespace

TEST_F(render, default_output_has_the_exact_vga_colours) {
  ASSERT_EQ(run_render({}).status, 0);
  const DecodedPng image = decode_png("curvplot.png");
  ASSERT_EQ(image.palette.size(), static_cast<size_t>(PALETTE_SIZE));
  // Each row is an index and its red, green and blue, written out as numbers. The loop further
  // down compares with the core's own table, which would not notice a wrong value in that table.
  const int checked[][4] = {{0, 0, 0, 0},       {1, 0, 0, 170},  {4, 170, 0, 0},     {7, 170, 170, 170},
                            {14, 255, 255, 85}, {6, 170, 85, 0}, {15, 255, 255, 255}};
  for (const auto& [index, red, green, blue] : checked) {
    SCOPED_TRACE(index);
    EXPECT_EQ(image.palette[index].red, red);
    EXPECT_EQ(image.palette[index].green, green);
    EXPECT_EQ(image.palette[index].blue, blue);
  }
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    EXPECT_EQ(image.palette[i].red, VGA_PALETTE_RGB[i].red);
    EXPECT_EQ(image.palette[i].green, VGA_PALETTE_RGB[i].green);
    EXPECT_EQ(image.palette[i].blue, VGA_PALETTE_RGB[i].blue);
  }
}

TEST_F(render, the_light_theme_is_the_same_pixels_through_its_own_colours) {
  write_definition_file(EXAMPLE_DEFINITION);
  ASSERT_EQ(run_render({"--keys", "gn", "-o", "dark.png"}).status, 0);
  ASSERT_EQ(run_render({"--keys", "gn", "--theme", "light", "-o", "light.png"}).status, 0);
  const DecodedPng dark = decode_png("dark.png"), light = decode_png("light.png");
  ASSERT_EQ(light.error, "");
  // The dark picture's error needs no check of its own: had it failed to decode, its indices would
  // be empty and differ from the light picture's.
  EXPECT_EQ(light.indices, dark.indices);
  ASSERT_EQ(light.palette.size(), static_cast<size_t>(PALETTE_SIZE));
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    EXPECT_EQ(light.palette[i].red, LIGHT_PALETTE_RGB[i].red);
    EXPECT_EQ(light.palette[i].green, LIGHT_PALETTE_RGB[i].green);
    EXPECT_EQ(light.palette[i].blue, LIGHT_PALETTE_RGB[i].blue);
  }
}

TEST_F(render, picture_is_the_cores_raster_for_the_same_keys_and_answers) {
  struct Row {
    const char* name;
    // The key codes that the program must recover from its escaped argument. In the third row the
    // argument reads G\\\x00\x47\eg, which stands for G, one backslash, 0, hexadecimal 47 = 71, 27
    // and g.
    std::vector<int> codes;
    const char* answers;  // as run_headless takes them; null: the defaults
    std::vector<std::string> arguments;
  } rows[] = {
      {"defaults", {}, nullptr, {}},
      {"zoom, pan and grid", {'.', 'a', 'w', 'g', 'b'}, nullptr, {"--keys", ".awgb"}},
      {"upper case and escapes", {'G', '\\', 0, 71, 27, 'g'}, nullptr, {"--keys", "G\\\\\\x00\\x47\\eg"}},
      {"answered bounds and grid",
       {','},
       "5, 5, -5, -5\n1, 0.5, 0.5\n",
       {"--answers", "5, 5, -5, -5\\n1, 0.5, 0.5\\n", "--keys", ","}},
      {"answers that leave the defaults", {'g'}, "n\n1 2 3 4\n7\n", {"--answers", "n\\n1 2 3 4\\n7\\n", "--keys", "g"}},
      {"answer y given explicitly", {'x'}, "y\n", {"--answers", "y\\n", "--keys", "x"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_same_picture(row.codes, row.answers, row.arguments, 1);
  }
}

TEST_F(render, definition_file_of_the_current_directory_is_plotted) {
  write_definition_file(EXAMPLE_DEFINITION);
  expect_same_picture({'g'}, nullptr, {"--keys", "g"}, 1);
  // At x = -0.52 (column 303) the curve is sin's -0.5 near row 255, not the
  // parabola's 0.27 near row 231.
  std::vector<int> curve_rows;
  for (int y = 0; y < SCREEN_ROWS; ++y)
    if (raster_row(display, y)[303] == 7) curve_rows.push_back(y);
  // Calling front or back on an empty vector is undefined, so this check has to be fatal. The rows
  // were collected in ascending order, so the two bounds below hold for all of them.
  ASSERT_FALSE(curve_rows.empty());
  EXPECT_GE(curve_rows.front(), 250);
  EXPECT_LE(curve_rows.back(), 259);
}

TEST_F(render, a_named_definition_file_is_plotted_in_place_of_curvplot_ini) {
  write_definition_file("\n0.5*x\n");  // what a render that ignored the name would draw
  write_file("other.ini", EXAMPLE_DEFINITION);
  // Tells only the core in this process; the program learns the name from its argument. The
  // curvplot.ini written above differs on purpose, so that falling back to it would show as a
  // mismatch.
  set_definition_file_name("other.ini");
  expect_same_picture({'g'}, nullptr, {"--keys", "g", "other.ini"}, 1);
  set_definition_file_name(DEFINITION_FILE_NAME);
}

TEST_F(render, several_named_files_are_plotted_each_once_in_the_order_named) {
  write_definition_file("\n0.5*x\n");
  write_file("a.ini", EXAMPLE_DEFINITION);
  write_file("b.ini", "\n3*sin(x)\n");
  const char* names[] = {"b.ini", "missing.ini", "a.ini"};
  // The program is given b.ini twice and the core once. If the repeat took a place of its own,
  // a.ini would come fourth instead of third and the pictures could differ.
  set_definition_file_names(names, 3);
  expect_same_picture({'g'}, nullptr, {"--keys", "g", "b.ini", "missing.ini", "b.ini", "a.ini"}, 1);
  // Light green is the second file's, named but missing: nothing of it shows
  // outside the legend.
  int green_outside_legend = 0;
  for (int y = 60; y < SCREEN_ROWS; ++y)
    for (int x = 0; x < SCREEN_COLUMNS; ++x) green_outside_legend += raster_row(display, y)[x] == 10;
  EXPECT_EQ(green_outside_legend, 0);
  set_definition_file_name(DEFINITION_FILE_NAME);
}

TEST_F(render, scale_enlarges_every_pixel_to_a_square) {
  write_definition_file(EXAMPLE_DEFINITION);
  expect_same_picture({'g', '.'}, nullptr, {"--keys", "g.", "--scale", "3"}, 3);
}

TEST_F(render, size_gives_the_picture_its_width_and_height) {
  write_definition_file(EXAMPLE_DEFINITION);
  // An odd width makes the last byte of a packed row half used: 1001 pixels of 4 bits take 501
  // bytes.
  expect_same_picture({'g', 'n'}, nullptr, {"--keys", "gn", "--size", "1001x777"}, 1, {1001, 777});
  // The smallest size that is accepted, here also in the "--size=" form; scale 2 makes the picture
  // 128 by 96.
  expect_same_picture({'n'}, nullptr, {"--keys", "n", "--size=64x48", "--scale", "2"}, 2, {64, 48});
  // At 640x480 the file is the default's, byte for byte.
  ASSERT_EQ(run_render({"--keys", "gn", "-o", "default.png"}).status, 0);
  ASSERT_EQ(run_render({"--keys", "gn", "--size", "640x480", "-o", "sized.png"}).status, 0);
  EXPECT_EQ(file_text("sized.png"), file_text("default.png"));
  // Needed because file_text gives an empty string for a missing file, which would let the
  // comparison above pass with nothing written.
  EXPECT_FALSE(file_text("sized.png").empty());
}

TEST_F(render, unwritable_output_ends_with_status_2_and_says_why) {
  for (const char* path : {"no-such-directory/picture.png", "."}) {
    SCOPED_TRACE(path);
    const ProgramRun run = run_render({"-o", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.error_text.find(std::string("cannot write ") + path), std::string::npos) << run.error_text;
  }
}

TEST_F(render, bad_arguments_end_with_status_2_a_message_and_the_hint) {
  struct Row {
    // Some rows depend on their numbers. In the row with ten names, the second "1" is a repeat, so
    // "9" is the ninth distinct file and the one complained of. In the last row both options are
    // valid alone, but 8192 * 2 = 16384 exceeds 10240.
    std::vector<std::string> arguments;
    const char* problem;  // the words after "curvplot-render: "
  } rows[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "1", "9"}, "more than 8 DEFINITIONs: '9'"},
      {{"-o", "a.png", "-o", "b.png"}, "option '-o' is given twice"},
      {{"--keys=g", "--keys", "g"}, "option '--keys' is given twice"},
      {{"--dialogue=1"}, "option '--dialogue' takes no value"},
      {{"--keys"}, "option '--keys' needs a value"},
      {{"-o"}, "option '-o' needs a value"},
      {{"-o", ""}, "-o: the file name is empty"},
      {{"--keys", "\\q"}, "--keys: "},
      {{"--keys", "a\\"}, "--keys: "},
      {{"--keys", "\\x4"}, "--keys: "},
      {{"--keys", "\\xg0"}, "--keys: "},
      {{"--answers", "\\x00"}, "--answers: "},
      {{"--scale", "0"}, "--scale: must be a whole number from 1 to 16"},
      {{"--scale=17"}, "--scale: "},
      {{"--scale", "2x"}, "--scale: "},
      {{"--scale", ""}, "--scale: "},
      {{"--scale", "-1"}, "--scale: "},
      {{"--scale", "99999999999999999999"}, "--scale: "},
      {{"--size", "63x48"}, "--size: must be WIDTHxHEIGHT, WIDTH from 64 to 8192 and HEIGHT from 48 to 8192"},
      {{"--size", "64x47"}, "--size: must be"},
      {{"--size", "8193x480"}, "--size: must be"},
      {{"--size", "640x8193"}, "--size: must be"},
      {{"--size", "640"}, "--size: must be"},
      {{"--size", "640x"}, "--size: must be"},
      {{"--size", "x480"}, "--size: must be"},
      {{"--size", "640x480x2"}, "--size: must be"},
      {{"--size", "+640x480"}, "--size: must be"},
      {{"--size", "640X480"}, "--size: must be"},
      {{"--size", "640 x 480"}, "--size: must be"},
      {{"--size", "99999999999x480"}, "--size: must be"},
      {{"--size", "8192x48", "--scale", "2"},
       "--scale: the picture enlarged would be more than 10240 pixels on a side"},
  };
  for (const Row& row : rows) {
    std::string joined;
    for (const std::string& argument : row.arguments) joined += "'" + argument + "' ";
    SCOPED_TRACE(joined);
    const ProgramRun run = run_render(row.arguments);
    EXPECT_EQ(run.status, 2);
    // Position 0 means that standard error opens with the message. Rows that give only an option's
    // prefix leave the rest of the wording open.
    EXPECT_EQ(run.error_text.find(std::string("curvplot-render: ") + row.problem), 0u) << run.error_text;
    EXPECT_NE(run.error_text.find("\nTry 'curvplot-render --help' for more information.\n"), std::string::npos)
        << run.error_text;
    EXPECT_NE(access("curvplot.png", F_OK), 0) << "a picture was written";
  }
}

TEST_F(render, a_lone_dash_names_a_definition_file_and_o_dash_is_standard_output) {
  write_definition_file("\n0.5*x\n");
  write_file("-", EXAMPLE_DEFINITION);
  write_file("--keys", EXAMPLE_DEFINITION);
  // A lone "-" is a file name even without "--", while "--keys" becomes one only after it. The
  // real options are therefore inserted in front.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-"}, {"--", "-"}, {"--", "--keys"}}) {
    SCOPED_TRACE(arguments.back());
    set_definition_file_name(arguments.back().c_str());
    std::vector<std::string> with_keys = arguments;
    with_keys.insert(with_keys.begin(), {"--keys", "g"});
    expect_same_picture({'g'}, nullptr, with_keys, 1);
  }
  set_definition_file_name(DEFINITION_FILE_NAME);
  // Writes picture.png anew from curvplot.ini, as the loop left a picture of another file there.
  // The run to standard output must then give the same bytes.
  ASSERT_EQ(run_render({"-o", "picture.png", "--keys=g"}).status, 0);
  const ProgramRun to_standard_output = run_render({"--keys=g", "-o", "-"});
  ASSERT_EQ(to_standard_output.status, 0) << to_standard_output.error_text;
  EXPECT_EQ(to_standard_output.output_text, file_text("picture.png"));
}

TEST_F(render, help_shows_the_usage_and_writes_nothing) {
  const ProgramRun run = run_render({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output_text.find(
                "Usage: curvplot-render [--keys KEYS] [--events EVENTS] [--answers TEXT] [--dialogue] [--size WxH] "
                "[--scale N] [--format FORMAT] [--theme THEME] [-o FILE]"),
            std::string::npos);
  EXPECT_NE(access("curvplot.png", F_OK), 0);
}

TEST_F(render, an_output_that_is_the_definition_file_is_refused_and_the_file_kept) {
  write_definition_file(EXAMPLE_DEFINITION);
  write_file("other.ini", EXAMPLE_DEFINITION);
  ASSERT_EQ(symlink("curvplot.ini", "link.png"), 0);
  // A hard link is a second name for the same inode, so no comparison of paths, even resolved
  // ones, would recognise it as the definition file.
  ASSERT_EQ(link("curvplot.ini", "hard.png"), 0);
  const std::string absolute = std::filesystem::absolute("curvplot.ini").string();
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    RunSetting setting;
  } rows[] = {
      {"its own name", {"-o", "curvplot.ini", "--format", "png"}, {}},
      {"another path to it", {"-o", "./curvplot.ini", "--format", "svg"}, {}},
      {"its absolute path", {"-o", absolute, "--format", "pdf"}, {}},
      {"a symbolic link to it", {"-o", "link.png"}, {}},
      {"a hard link to it", {"-o", "hard.png"}, {}},
      {"a named definition file", {"-o", "other.ini", "--format=png", "other.ini"}, {}},
      {"the second of several", {"-o", "other.ini", "--format=png", "curvplot.ini", "other.ini"}, {}},
      {"standard output appending to it", {"-o", "-"}, {"curvplot.ini", true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = run_render(row.arguments, row.setting);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.error_text.find("is the definition file"), std::string::npos) << run.error_text;
    // Checked after each row because the rows share these files: a refusal has to come before the
    // output is opened for writing, which could already empty the file.
    EXPECT_EQ(file_text("curvplot.ini"), EXAMPLE_DEFINITION);
    EXPECT_EQ(file_text("other.ini"), EXAMPLE_DEFINITION);
  }
  EXPECT_EQ(run_render({"-o", "picture.png"}).status, 0) << "another output is written";
}

// A folder that cannot be written keeps a writable picture in it from being
// replaced through a temporary file: the picture is written in place, and
// keeps its inode. A new file cannot be made there at all.
TEST_F(render, a_writable_picture_in_a_folder_that_cannot_be_written_is_written_in_place) {
  write_definition_file(EXAMPLE_DEFINITION);
  std::filesystem::create_directory("locked");
  write_file("locked/picture.png", "the old picture");
  namespace fs = std::filesystem;
  // Read and execute without write: files inside can be reached, but none can be created, renamed
  // or removed. Root would override this, hence the unprivileged run.
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  struct stat before {};
  ASSERT_EQ(stat("locked/picture.png", &before), 0);
  RunSetting unprivileged;
  unprivileged.unprivileged = true;
  const ProgramRun run = run_render({"-o", "locked/picture.png", "--keys", "g"}, unprivileged);
  if (run.status == CANNOT_DROP) {
    // Removing a folder's entries needs write permission on it, so it is given back before the
    // scratch folder is cleared away.
    fs::permissions("locked", fs::perms::owner_all);
    GTEST_SKIP() << "root cannot give up overriding permissions here";
  }
  ASSERT_EQ(run.status, 0) << run.error_text;
  const ProgramRun refused = run_render({"-o", "locked/new.png"}, unprivileged);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.error_text.find("cannot write locked/new.png: Permission denied"), std::string::npos)
      << refused.error_text;
  fs::permissions("locked", fs::perms::owner_all);
  struct stat after {};
  ASSERT_EQ(stat("locked/picture.png", &after), 0);
  // Renaming a temporary file over the picture would have brought a new inode, so an unchanged
  // number shows that the old file itself was rewritten.
  EXPECT_EQ(after.st_ino, before.st_ino);
  std::filesystem::rename("locked/picture.png", "in-place.png");
  std::filesystem::remove_all("locked");
  ASSERT_EQ(run_render({"-o", "replaced.png", "--keys", "g"}).status, 0);
  // Writing in place must give the same bytes as an ordinary output, with nothing left of the old
  // content.
  EXPECT_EQ(file_text("in-place.png"), file_text("replaced.png"));
}

// A sticky folder (as /tmp is) lets only a file's owner replace it: a
// picture there that another user owns and lets everyone write is written in
// place, as in a folder that cannot be written, and no temporary file stays.
TEST_F(render, a_writable_picture_of_another_user_in_a_sticky_folder_is_written_in_place) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the folder and the picture to other users";
  write_definition_file(EXAMPLE_DEFINITION);
  // In a sticky folder, the folder's owner may replace files as well as the file's owner. Both are
  // therefore users other than root, which runs the program.
  constexpr uid_t FOLDER_OWNER = 1, PICTURE_OWNER = 2;
  ASSERT_EQ(mkdir("shared", 0777), 0);
  // The umask takes bits away from mkdir's mode but not from chmod's, so the exact mode is set
  // here.
  ASSERT_EQ(chmod("shared", 01777), 0);
  ASSERT_EQ(chown("shared", FOLDER_OWNER, FOLDER_OWNER), 0);
  write_file("shared/picture.png", "the old picture");
  ASSERT_EQ(chmod("shared/picture.png", 0666), 0);
  ASSERT_EQ(chown("shared/picture.png", PICTURE_OWNER, PICTURE_OWNER), 0);
  struct stat before {};
  ASSERT_EQ(stat("shared/picture.png", &before), 0);
  RunSetting unprivileged;
  unprivileged.unprivileged = true;
  const ProgramRun run = run_render({"-o", "shared/picture.png", "--keys", "g"}, unprivileged);
  if (run.status == CANNOT_DROP) GTEST_SKIP() << "root cannot give up acting as any file's owner here";
  ASSERT_EQ(run.status, 0) << run.error_text;
  struct stat after {};
  ASSERT_EQ(stat("shared/picture.png", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A replacement would have been created by root and belong to it, so the kept owner is a second
  // sign of writing in place.
  EXPECT_EQ(after.st_uid, PICTURE_OWNER);
  // Anyone may create files in this folder, so a temporary file can be made although it cannot
  // replace the picture. The count finds one that was left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("shared")) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file is left";
  ASSERT_EQ(run_render({"-o", "replaced.png", "--keys", "g"}).status, 0);
  EXPECT_EQ(file_text("shared/picture.png"), file_text("replaced.png"));
}
