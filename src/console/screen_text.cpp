#include "console/screen_text.h"

#include <cstring>

#include "base/console_font.h"
#include "base/display.h"

namespace {

// Where the text goes on the raster, and the line being typed.
struct ScreenText {
  bool on;                          // text is drawn on the raster
  int column, row;                  // the cell the next character goes to
  char typed[TYPED_LINE_CAPACITY];  // the line being typed, drawn after the text
  int typed_length;                 // characters in typed
};

ScreenText screen_text = {false, 0, 0, {}, 0};

constexpr int TAB_WIDTH = 8;

// The console's cells are k x k blocks of font pixels at the raster's text
// scale k, from the raster's top left corner.
int scale() { return text_scale(PictureSize{display.width, display.height}); }

// Paints one cell with a glyph (null: blank) in colour 7 on black.
void paint_cell(int column, int row, const uint8_t* glyph) {
  const int k = scale();
  mark_raster_written(display);
  const int left = column * CONSOLE_GLYPH_WIDTH * k, top = row * CONSOLE_GLYPH_HEIGHT * k;
  fill_rectangle(display, left, top, left + CONSOLE_GLYPH_WIDTH * k - 1, top + CONSOLE_GLYPH_HEIGHT * k - 1, 0);
  if (glyph != nullptr) paint_glyph(display, glyph, CONSOLE_GLYPH_HEIGHT, k, left, top, TEXT_COLOUR);
}

// Moves every text row up by one, the top row dropping off and the last row
// left blank.
void scroll_up() {
  const int k = scale();
  mark_raster_written(display);
  const size_t row_pixels = static_cast<size_t>(CONSOLE_GLYPH_HEIGHT * k) * static_cast<size_t>(display.width);
  const size_t console_pixels = row_pixels * TEXT_ROWS;
  std::memmove(raster_row(display, 0), raster_row(display, CONSOLE_GLYPH_HEIGHT * k), console_pixels - row_pixels);
  std::memset(raster_row(display, 0) + (console_pixels - row_pixels), 0, row_pixels);
}

void next_row() {
  screen_text.column = 0;
  if (screen_text.row + 1 < TEXT_ROWS) {
    ++screen_text.row;
  } else {
    scroll_up();
  }
}

// Draws one byte's glyph at the position and advances it, wrapping at once
// after the last column, as a console does.
void put_glyph(unsigned char byte) {
  paint_cell(screen_text.column, screen_text.row, CONSOLE_FONT[byte]);
  if (++screen_text.column == TEXT_COLUMNS) next_row();
}

void put_byte(unsigned char byte) {
  switch (byte) {
    case '\n': next_row(); break;
    case '\r': screen_text.column = 0; break;
    case '\t':
      do {
        paint_cell(screen_text.column, screen_text.row, nullptr);
        if (++screen_text.column == TEXT_COLUMNS) next_row();
      } while (screen_text.column % TAB_WIDTH != 0);
      break;
    default: put_glyph(byte);
  }
}

// Steps the position back one cell, to the end of the row above from the
// start of a row, and blanks that cell.
void erase_last_cell() {
  if (screen_text.column > 0) {
    --screen_text.column;
  } else if (screen_text.row > 0) {
    --screen_text.row;
    screen_text.column = TEXT_COLUMNS - 1;
  }
  paint_cell(screen_text.column, screen_text.row, nullptr);
}

// The typed line's echo off the screen and back on; each typed byte is one cell.
void hide_typed_line() {
  for (int i = 0; i < screen_text.typed_length; ++i) erase_last_cell();
}

void show_typed_line() {
  for (int i = 0; i < screen_text.typed_length; ++i) put_glyph(static_cast<unsigned char>(screen_text.typed[i]));
}

}  // namespace

void screen_text_start() {
  screen_text.on = true;
  screen_text.column = 0;
  screen_text.row = 0;
  screen_text.typed_length = 0;
}

void screen_text_stop() { screen_text.on = false; }

void screen_text_resume() { screen_text.on = true; }

void screen_text_write(const char* bytes, size_t size) {
  if (!screen_text.on) return;
  hide_typed_line();
  for (size_t i = 0; i < size; ++i) put_byte(static_cast<unsigned char>(bytes[i]));
  show_typed_line();
}

bool screen_text_type(char byte) {
  if (screen_text.typed_length == TYPED_LINE_CAPACITY) return false;
  screen_text.typed[screen_text.typed_length++] = byte;
  if (screen_text.on) put_glyph(static_cast<unsigned char>(byte));
  return true;
}

bool screen_text_rub_out() {
  if (screen_text.typed_length == 0) return false;
  if (screen_text.on) erase_last_cell();
  --screen_text.typed_length;
  return true;
}

int screen_text_take_typed_line(char* into) {
  const int length = screen_text.typed_length;
  std::memcpy(into, screen_text.typed, static_cast<size_t>(length));
  if (screen_text.on) hide_typed_line();
  screen_text.typed_length = 0;
  return length;
}
