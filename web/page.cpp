// The page's adapter: the plotter driven one browser event at a time. The
// page's script hands over each key code, each mouse event, each edit of a
// definition file and the pointer's pixel; this file runs the start-up
// questions and the key loop of the core on them and leaves the picture in
// the raster for the canvas.
// A page cannot wait for a key, so the questions are asked again from the
// start whenever an answer line is finished, with every line typed so far as
// the answers, up to where the answers run out.
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/display.h"
#include "base/key_table.h"
#include "base/mouse_event.h"
#include "base/palette.h"
#include "base/pixel_box.h"
#include "check/report.h"
#include "check/text.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/screen_text.h"
#include "definition/function_source.h"
#include "files/regular_file.h"
#include "files/text_file.h"
#include "interaction/dialogue.h"
#include "interaction/headless.h"
#include "interaction/main_loop.h"
#include "interaction/mouse.h"
#include "interaction/title.h"
#include "interaction/view.h"
#include "pictures/png_picture.h"
#include "pictures/svg_writer.h"
#include "plot/curve.h"

namespace {

constexpr size_t READ_OUT_SIZE = TITLE_SIZE;
constexpr const char* PICTURE_FILE = "/curvplot.png";

// Where the page stands: asking the questions, showing the picture, or ended
// by Esc or a break key (the picture stays).
enum PageStage { PAGE_QUESTIONS = 0, PAGE_PICTURE = 1, PAGE_ENDED = 2 };

// The definition files' names: one editor each, the first "curvplot.ini".
constexpr const char* FILE_NAMES[MAX_FUNCTION_FILES] = {
    DEFINITION_FILE_NAME, "curvplot-2.ini", "curvplot-3.ini", "curvplot-4.ini",
    "curvplot-5.ini",     "curvplot-6.ini", "curvplot-7.ini", "curvplot-8.ini",
};

struct Page {
  PageStage stage;
  int status;                // the key loop's exit status once ended
  std::string answers;       // the answer lines finished so far, each with its line feed
  size_t answers_given;      // bytes of answers the current asking has read
  bool answers_ran_out;      // the current asking wanted more than was typed
  KeyLoopState key_loop;     // between the key codes of the picture's stage
  MouseEvent mouse;          // the event of the KEY_MOUSE being handed over
  PixelBox box = NO_PIXELS;  // the box held, empty when none
  char read_out[READ_OUT_SIZE];
  double view_fields[12];                 // the View as page_view hands it out
  std::string check_head, check_tail;     // the check's words of a file before and after its diagnostics
  std::vector<std::string> check_items;   // the diagnostics listed
  std::vector<int32_t> check_marks;       // their places, as page_check_marks gives them
  std::vector<uint8_t> picture;           // the PNG last made for saving
  PictureSize size;                       // the picture's size the page asks for: 640x480, or the canvas's box
  const char* names[MAX_FUNCTION_FILES];  // the files' names, in the order of the functions
  int file_count;                         // how many of them there are
  View pinch_from;                        // the View when the pinch began
  int pinch_column, pinch_row;            // the raster pixel it zooms about
};

Page page{.size = DEFAULT_PICTURE,
          .names = {FILE_NAMES[0], FILE_NAMES[1], FILE_NAMES[2], FILE_NAMES[3], FILE_NAMES[4], FILE_NAMES[5],
                    FILE_NAMES[6], FILE_NAMES[7]}};

// The raster is memory the canvas shows; there is always a display.
GraphicsResult open_page_display(void*) { return {true, nullptr}; }
int no_key(void*) { return KEY_BREAK; }
MouseEvent read_page_mouse(void*) { return page.mouse; }
PictureSize read_page_size(void*) { return page.size; }

// The box is outlined over the canvas by the page's script, not on the raster.
void show_page_box(void*, const PixelBox* box) { page.box = box != nullptr ? *box : NO_PIXELS; }

// Each code comes with its own event, so there is never one to poll: a
// mouse event that changes the View is redrawn at once.
const Platform PAGE_PLATFORM{.enter_graphics_mode = open_page_display,
                             .read_key = no_key,
                             .read_mouse = read_page_mouse,
                             .show_box = show_page_box,
                             .read_size = read_page_size};

// The console's input while the questions are asked again: the lines typed
// so far, then the end of input. Where they run out the screen text stops,
// so the questions beyond are not shown; the typing goes on from there.
long give_typed_answers(void*, char* into, size_t room) {
  const size_t left = page.answers.size() - page.answers_given;
  if (left == 0) {
    if (!page.answers_ran_out) screen_text_stop();
    page.answers_ran_out = true;
    return 0;
  }
  const size_t count = left < room ? left : room;
  std::memcpy(into, page.answers.data() + page.answers_given, count);
  page.answers_given += count;
  return static_cast<long>(count);
}

void show_first_picture() {
  screen_text_stop();
  line_editor_reset();
  page.stage = PAGE_PICTURE;
  page.key_loop = KeyLoopState{};
  page.box = NO_PIXELS;
  redraw();
}

// Asks the questions from the start with the answers typed so far: the first
// picture when they answer every question; otherwise the screen shows the
// questions up to the one still waiting, and typing goes on there.
void ask_questions() {
  view = View{};
  view.width = page.size.width;
  view.height = page.size.height;
  page.answers_given = 0;
  page.answers_ran_out = false;
  console_use_text(nullptr);
  console_use_input(give_typed_answers, nullptr);
  size_display(display, picture_size(view));
  clear_screen(display);
  screen_text_start();
  run_settings_dialogue();
  console_use_input(nullptr, nullptr);
  if (page.answers_ran_out) {
    screen_text_resume();
  } else {
    show_first_picture();
  }
}

// The program as at its start, with file_count files (1 to
// MAX_FUNCTION_FILES): nothing answered, nothing typed.
void start_afresh(int file_count) {
  reset_program_state(page.size);
  console_silence_output(true);
  page.file_count = file_count < 1 ? 1 : file_count > MAX_FUNCTION_FILES ? MAX_FUNCTION_FILES : file_count;
  set_definition_file_names(page.names, page.file_count);
  page.stage = PAGE_QUESTIONS;
  page.status = 0;
  page.answers.clear();
  line_editor_reset();
}

// A key while the questions wait: typed into the answer line; Enter finishes
// it and the questions are asked again with it.
void type_answer_key(int code) {
  if (code == KEY_BREAK) {
    page.stage = PAGE_ENDED;
    page.status = BREAK_STATUS;
    return;
  }
  if (!line_editor_take_key(code)) return;
  char lines[LINE_EDITOR_CAPACITY];
  const size_t count = line_editor_hand_over(lines, sizeof lines);
  page.answers.append(lines, count);
  ask_questions();
}

// The browser's names of the keys that arrive as 0 and a second code.
struct BrowserKey {
  const char* name;
  ExtendedKey which;
};

constexpr BrowserKey BROWSER_EXTENDED_KEYS[] = {
    {"ArrowUp", ExtendedKey::UP},     {"ArrowDown", ExtendedKey::DOWN},
    {"ArrowLeft", ExtendedKey::LEFT}, {"ArrowRight", ExtendedKey::RIGHT},
    {"Home", ExtendedKey::HOME},      {"End", ExtendedKey::END},
    {"PageUp", ExtendedKey::PAGE_UP}, {"PageDown", ExtendedKey::PAGE_DOWN},
    {"Insert", ExtendedKey::INSERT},  {"Delete", ExtendedKey::DELETE},
    {"F1", ExtendedKey::F1},          {"F2", ExtendedKey::F2},
    {"F3", ExtendedKey::F3},          {"F4", ExtendedKey::F4},
    {"F5", ExtendedKey::F5},          {"F6", ExtendedKey::F6},
    {"F7", ExtendedKey::F7},          {"F8", ExtendedKey::F8},
    {"F9", ExtendedKey::F9},          {"F10", ExtendedKey::F10},
    {"F11", ExtendedKey::F11},        {"F12", ExtendedKey::F12},
    {"Tab", ExtendedKey::TAB},
};

// The browser's names of the punctuation keys by their place, with what they
// write on a US keyboard.
struct BrowserPlace {
  const char* code;
  char character;
};

constexpr BrowserPlace BROWSER_PUNCTUATION[] = {
    {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},     {"Period", '.'}, {"Slash", '/'},
};

// What the key at the browser's place `code` writes on a US keyboard: a
// letter, a digit or a punctuation character; 0 for any other key.
char us_character(const char* code) {
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0)
    return static_cast<char>(code[3] - 'A' + 'a');
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0) return code[5];
  for (const BrowserPlace& place : BROWSER_PUNCTUATION)
    if (std::strcmp(code, place.code) == 0) return place.character;
  return 0;
}

// The modifier bits of page_key_codes.
constexpr int MODIFIER_SHIFT = 1;
constexpr int MODIFIER_CTRL = 2;
constexpr int MODIFIER_ALT = 4;

struct KeyCodes {
  int count;
  int codes[2];
};

// The key codes of one key press, as the window gives them for the same key.
KeyCodes browser_key_codes(const char* key, const char* code, int code_point, int modifiers) {
  const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
  const bool ctrl = (modifiers & MODIFIER_CTRL) != 0;
  const bool alt = (modifiers & MODIFIER_ALT) != 0;
  const auto is = [key](const char* name) { return std::strcmp(key, name) == 0; };
  if (ctrl && (is("c") || is("C") || is("Pause") || is("Cancel"))) return {1, {KEY_BREAK, 0}};
  if (is("Escape")) return {1, {KEY_ESC, 0}};
  if (is("Enter")) return {1, {KEY_ENTER, 0}};
  if (is("Backspace")) return {1, {KEY_BACKSPACE, 0}};
  if (is("Tab") && !shift && !ctrl && !alt) return {1, {KEY_TAB, 0}};
  const char place = us_character(code);
  if (alt && place != 0) {
    if (const int second = alt_second_code(place); second != 0) return {2, {0, second}};
  }
  if (ctrl && place >= 'a' && place <= 'z') return {1, {place - 'a' + 1, 0}};
  for (const BrowserKey& entry : BROWSER_EXTENDED_KEYS) {
    if (!is(entry.name)) continue;
    const int second = extended_second_code(entry.which, shift, ctrl, alt);
    return second != 0 ? KeyCodes{2, {0, second}} : KeyCodes{0, {0, 0}};
  }
  if (ctrl || alt || code_point < 32 || code_point == 127 || code_point >= 256) return {0, {0, 0}};
  return {1, {code_point, 0}};
}

// The numbers and tables the page's script works with, as a JSON object.
std::string constants_json() {
  std::string text = "{\"columns\":" + std::to_string(SCREEN_COLUMNS) + ",\"rows\":" + std::to_string(SCREEN_ROWS) +
                     ",\"minWidth\":" + std::to_string(MIN_WIDTH) + ",\"maxWidth\":" + std::to_string(MAX_WIDTH) +
                     ",\"minHeight\":" + std::to_string(MIN_HEIGHT) + ",\"maxHeight\":" + std::to_string(MAX_HEIGHT) +
                     ",\"maxFiles\":" + std::to_string(MAX_FUNCTION_FILES) + ",\"palette\":[";
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    const PaletteColour& c = VGA_PALETTE_RGB[i];
    text += (i == 0 ? "[" : ",[") + std::to_string(c.red) + "," + std::to_string(c.green) + "," +
            std::to_string(c.blue) + "]";
  }
  text += "],\"boxColour\":" + std::to_string(BOX_COLOUR);
  text += ",\"stage\":{\"questions\":" + std::to_string(PAGE_QUESTIONS) +
          ",\"picture\":" + std::to_string(PAGE_PICTURE) + ",\"ended\":" + std::to_string(PAGE_ENDED) + "}";
  text += ",\"mouse\":{\"wheel\":" + std::to_string(static_cast<int>(MouseAction::WHEEL)) +
          ",\"press\":" + std::to_string(static_cast<int>(MouseAction::PRESS)) +
          ",\"move\":" + std::to_string(static_cast<int>(MouseAction::MOVE)) +
          ",\"release\":" + std::to_string(static_cast<int>(MouseAction::RELEASE)) + "}";
  text += ",\"button\":{\"none\":" + std::to_string(static_cast<int>(MouseButton::NONE)) +
          ",\"left\":" + std::to_string(static_cast<int>(MouseButton::LEFT)) +
          ",\"right\":" + std::to_string(static_cast<int>(MouseButton::RIGHT)) + "}";
  text += ",\"modifier\":{\"shift\":" + std::to_string(MODIFIER_SHIFT) + ",\"ctrl\":" + std::to_string(MODIFIER_CTRL) +
          ",\"alt\":" + std::to_string(MODIFIER_ALT) + "}";
  text += ",\"curveColours\":[";
  for (int i = 0; i < MAX_FUNCTION_FILES; ++i) text += (i == 0 ? "" : ",") + std::to_string(CURVE_COLOURS[i]);
  text += "],\"colourNames\":[";
  for (int i = 0; i < PALETTE_SIZE; ++i) text += (i == 0 ? "\"" : ",\"") + std::string(PALETTE_NAMES[i]) + "\"";
  text += "],\"fileNames\":[";
  for (int i = 0; i < MAX_FUNCTION_FILES; ++i) text += (i == 0 ? "\"" : ",\"") + std::string(FILE_NAMES[i]) + "\"";
  return text + "]}";
}

KeyCodes last_key_codes;

// The most diagnostics the page lists of one file: a file of many thousand
// faults is listed in part, and the counts still say how many there are.
constexpr size_t CHECK_LISTED = 100;

// The check of one file, as curvplot-check reports it without the listing of
// the pieces: the pieces' count, each diagnostic with its caret, the counts.
void check_file(int index) {
  page.check_head.clear();
  page.check_items.clear();
  page.check_tail.clear();
  page.check_marks.clear();
  const RegularFileResult opened = open_regular_file(FILE_NAMES[index]);
  if (opened.kind != FileKind::REGULAR) return;
  TextFile file{};
  file.fd = opened.fd;
  rewind_text_file(file);
  const std::string name = printable(FILE_NAMES[index]);
  size_t found = 0;
  CheckListener listener;
  listener.start = [&](size_t count) { page.check_head = pieces_line(name, count) + "\n"; };
  listener.piece = [](const Piece&, size_t) {};
  listener.diagnostic = [&](const Diagnostic& d, std::string_view quoted, size_t length) {
    if (found++ == 0) page.check_head += "\n";
    if (page.check_items.size() == CHECK_LISTED) return;
    page.check_items.push_back(diagnostic_text(name, d, quoted, length));
    const auto clamp = [](int64_t value) { return static_cast<int32_t>(value < INT32_MAX ? value : INT32_MAX); };
    page.check_marks.insert(page.check_marks.end(), {clamp(d.line), clamp(static_cast<int64_t>(d.column)),
                                                     d.severity == Severity::ERROR ? 1 : 0});
  };
  const CheckCounts counts = check_definition(file, listener);
  close_text_file(file);
  if (found > CHECK_LISTED) page.check_tail = "… and " + std::to_string(found - CHECK_LISTED) + " more\n";
  page.check_tail += counts_line(counts) + "\n";
}

}  // namespace

extern "C" {

// The page's numbers and tables (the raster's size, the palette, the
// stages, the mouse's actions and buttons, the files' names) as JSON.
EMSCRIPTEN_KEEPALIVE const char* page_constants() {
  static const std::string text = constants_json();
  return text.c_str();
}

// The key codes of one browser key press: its key and code names, the code
// point it types (-1 when it types none) and the modifiers held. Returns how
// many codes page_key_code then gives.
EMSCRIPTEN_KEEPALIVE int page_key_codes(const char* key, const char* code, int code_point, int modifiers) {
  last_key_codes = browser_key_codes(key, code, code_point, modifiers);
  return last_key_codes.count;
}

EMSCRIPTEN_KEEPALIVE int page_key_code(int index) {
  return index >= 0 && index < last_key_codes.count ? last_key_codes.codes[index] : 0;
}

// Starts afresh with file_count definition files (1 to MAX_FUNCTION_FILES),
// which the page has written: the first question waits. Returns the stage.
EMSCRIPTEN_KEEPALIVE int page_start(int file_count) {
  start_afresh(file_count);
  ask_questions();
  return page.stage;
}

// The View's fields in the order page_show_view takes them: mX, mY, MX, MY,
// xscale, yscale, grid_on, GX, GY, numbers_on, width, height.
EMSCRIPTEN_KEEPALIVE const double* page_view() {
  page.view_fields[0] = view.mX;
  page.view_fields[1] = view.mY;
  page.view_fields[2] = view.MX;
  page.view_fields[3] = view.MY;
  page.view_fields[4] = view.xscale;
  page.view_fields[5] = view.yscale;
  page.view_fields[6] = view.grid_on;
  page.view_fields[7] = view.GX;
  page.view_fields[8] = view.GY;
  page.view_fields[9] = view.numbers_on;
  page.view_fields[10] = view.width;
  page.view_fields[11] = view.height;
  return page.view_fields;
}

// Starts afresh with file_count files, as page_start does, but with the
// picture of the View given (as page_view gives it) in place of the
// questions, as if they had been answered with it. Returns the stage, or -1
// when the View cannot be drawn: nothing has changed then.
EMSCRIPTEN_KEEPALIVE int page_show_view(int file_count, double mX, double mY, double MX, double MY, double xscale,
                                        double yscale, double grid_on, double GX, double GY, double numbers_on,
                                        double width, double height) {
  const auto flag = [](double value) -> int16_t { return value == 0 ? 0 : 1; };
  const auto whole = [](double value) {
    return value >= 0 && value <= MAX_WIDTH + MAX_HEIGHT ? static_cast<int>(value) : 0;
  };
  View given{mX, mY, MX, MY, xscale, yscale, flag(grid_on), GX, GY, flag(numbers_on)};
  given.width = whole(width);
  given.height = whole(height);
  if (!view_is_usable(given) || !is_picture_size(picture_size(given)) || given.width != width || given.height != height)
    return -1;
  start_afresh(file_count);
  view = given;
  page.size = picture_size(given);
  size_display(display, picture_size(view));
  show_first_picture();
  return page.stage;
}

// Gives the picture the size width x height (as --size takes it): the
// picture keeps the View's centre and units per pixel, as the window's does
// when it is resized; the questions are asked again on a screen of that size.
// Returns the stage, or -1 when the size is not one a picture may have.
EMSCRIPTEN_KEEPALIVE int page_resize(int width, int height) {
  const PictureSize size{width, height};
  if (!is_picture_size(size)) return -1;
  page.size = size;
  if (page.stage == PAGE_PICTURE) {
    run_key_loop_turn(PAGE_PLATFORM, page.key_loop, KEY_RESIZE);
  } else if (page.stage == PAGE_QUESTIONS) {
    ask_questions();
  }
  return page.stage;
}

// Answers the questions with the defaults, whatever was typed: the picture
// of the default view. Returns the stage.
EMSCRIPTEN_KEEPALIVE int page_take_defaults() {
  if (page.stage != PAGE_QUESTIONS) return page.stage;
  line_editor_reset();
  page.answers = DEFAULT_ANSWERS;
  ask_questions();
  return page.stage;
}

// One key code, as the window's key read gives it (an extended key is 0 and
// a second code; KEY_BREAK for the break key). Returns the stage.
EMSCRIPTEN_KEEPALIVE int page_key(int code) {
  if (page.stage == PAGE_QUESTIONS) {
    type_answer_key(code);
  } else if (page.stage == PAGE_PICTURE) {
    const int status = run_key_loop_turn(PAGE_PLATFORM, page.key_loop, code);
    if (status != KEY_LOOP_GOES_ON) {
      page.stage = PAGE_ENDED;
      page.status = status;
    }
  }
  return page.stage;
}

// One mouse event on the picture (action and button as MouseAction and
// MouseButton number them; the raster pixel, and whether it is on the
// picture; the wheel's notches away from the user). Taken only while the
// picture is up, as the window takes none during the questions. Returns the
// stage.
EMSCRIPTEN_KEEPALIVE int page_mouse(int action, int button, int on_picture, int column, int row, double notches) {
  if (page.stage != PAGE_PICTURE || action < 0 || action > static_cast<int>(MouseAction::RELEASE) || button < 0 ||
      button > static_cast<int>(MouseButton::RIGHT))
    return page.stage;
  if (!std::isfinite(notches)) notches = 0;
  const bool on = on_picture != 0 && column >= 0 && row >= 0 && column < view.width && row < view.height;
  page.mouse = {
      static_cast<MouseAction>(action), static_cast<MouseButton>(button), on, on ? column : 0, on ? row : 0, notches};
  return page_key(KEY_MOUSE);
}

// A pinch of two fingers on the picture: begins from the View as it is, about
// the raster pixel between the fingers when they came down. Ends a gesture
// of the mouse, which its release would have ended. Taken only while the
// picture is up.
EMSCRIPTEN_KEEPALIVE void page_pinch_start(int column, int row) {
  if (page.stage != PAGE_PICTURE) return;
  page.pinch_from = view;
  page.pinch_column = column;
  page.pinch_row = row;
  page.key_loop.mouse.gesture = Gesture::NONE;
  page.box = NO_PIXELS;
}

// The fingers' distance at the pinch's start over their distance now: the
// View is the start's zoomed by that factor. Returns the stage.
EMSCRIPTEN_KEEPALIVE int page_pinch(double factor) {
  if (page.stage != PAGE_PICTURE) return page.stage;
  if (zoom_about_pixel_by(page.pinch_from, page.pinch_column, page.pinch_row, factor)) redraw();
  return page.stage;
}

// The box held by a right drag, to outline over the canvas: its left, top,
// right and bottom raster pixels, right below left when none is held.
static_assert(sizeof(PixelBox) == 4 * sizeof(int));
EMSCRIPTEN_KEEPALIVE const int* page_box() { return &page.box.left; }

// The file the function at `position` is read from: the name `slot` of the
// editors' names (page_constants' fileNames), which stays its name however
// the editors before it come and go. Taken at the next page_start,
// page_show_view or page_files_changed.
EMSCRIPTEN_KEEPALIVE void page_use_file(int position, int slot) {
  if (position >= 0 && position < MAX_FUNCTION_FILES && slot >= 0 && slot < MAX_FUNCTION_FILES)
    page.names[position] = FILE_NAMES[slot];
}

// The editors now hold file_count files (named by page_use_file), written
// with their new texts: the picture, when it is up, is drawn again from them.
EMSCRIPTEN_KEEPALIVE void page_files_changed(int file_count) {
  if (file_count >= 1 && file_count <= MAX_FUNCTION_FILES) {
    bool same = file_count == function_source_count();
    for (int i = 0; same && i < file_count; ++i) same = std::strcmp(function_source_name(i), page.names[i]) == 0;
    if (!same) set_definition_file_names(page.names, file_count);
    page.file_count = file_count;
  }
  if (page.stage == PAGE_PICTURE) run_key_loop_turn(PAGE_PLATFORM, page.key_loop, KEY_FILE_CHANGED);
}

// The raster: its rows of colour indexes, row by row.
EMSCRIPTEN_KEEPALIVE const uint8_t* page_pixels() { return display.pixels.data(); }

// The exit status of the key loop once the page has ended (Esc: 27).
EMSCRIPTEN_KEEPALIVE int page_status() { return page.status; }

// The window's title for the page: the questions' note, or the read-out of
// the view with the point under the pointer and the functions' values there
// when it is on the picture.
EMSCRIPTEN_KEEPALIVE const char* page_read_out(int on_picture, int px, int py) {
  if (page.stage == PAGE_QUESTIONS) return DIALOGUE_TITLE;
  format_read_out(view, on_picture != 0, px, py, page.read_out, sizeof page.read_out);
  return page.read_out;
}

// Makes the raster into curvplot-render's PNG, each pixel scale x scale, in
// the colours of the theme (0 dark, 1 light): its size in bytes, which
// page_picture_bytes then holds; 0 on a failure.
EMSCRIPTEN_KEEPALIVE int page_make_picture(int scale, int light) {
  page.picture.clear();
  if (scale < 1 || scale > MAX_SCALE) return 0;
  std::FILE* file = std::fopen(PICTURE_FILE, "w+b");
  if (file == nullptr) return 0;
  std::string error;
  bool made =
      write_png(file, scale, theme_palette(light != 0 ? Theme::LIGHT : Theme::DARK), error) && std::fflush(file) == 0;
  const long size = made ? std::ftell(file) : -1;
  made = size > 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (made) {
    page.picture.resize(static_cast<size_t>(size));
    made = std::fread(page.picture.data(), 1, page.picture.size(), file) == page.picture.size();
  }
  std::fclose(file);
  std::remove(PICTURE_FILE);
  if (!made) page.picture.clear();
  return static_cast<int>(page.picture.size());
}

// Makes the picture's drawing into curvplot-render's SVG in the colours of
// the theme (0 dark, 1 light): its size in bytes, which page_picture_bytes
// then holds.
EMSCRIPTEN_KEEPALIVE int page_make_svg(int light) {
  std::string svg;
  write_svg(display.drawing, theme_palette(light != 0 ? Theme::LIGHT : Theme::DARK), 1, svg);
  page.picture.assign(svg.begin(), svg.end());
  return static_cast<int>(page.picture.size());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* page_picture_bytes() { return page.picture.data(); }

// Checks the file of editor `index`, as it has been written, as
// curvplot-check does: the number of diagnostics listed, which
// page_check_part and page_check_marks then give.
EMSCRIPTEN_KEEPALIVE int page_check(int index) {
  if (index < 0 || index >= MAX_FUNCTION_FILES) return 0;
  check_file(index);
  return static_cast<int>(page.check_items.size());
}

// The words of the check, which end to end are curvplot-check's report
// without its listing of the pieces: the head (part -1: the pieces' count,
// and a blank line when a diagnostic follows), each diagnostic listed with
// its line quoted and a caret (parts 0 on), and the tail (part -2: the
// counts of errors and warnings).
EMSCRIPTEN_KEEPALIVE const char* page_check_part(int part) {
  if (part == -1) return page.check_head.c_str();
  if (part == -2) return page.check_tail.c_str();
  return part >= 0 && static_cast<size_t>(part) < page.check_items.size() ? page.check_items[part].c_str() : "";
}

// The places of the diagnostics listed: the line, column and severity (1
// error, 0 warning) of each.
EMSCRIPTEN_KEEPALIVE const int32_t* page_check_marks() { return page.check_marks.data(); }

}  // extern "C"
