// A text console on the raster for the start-up questions: 80 columns by 30
// rows of the 8x16 console font, colour 7 on black, written as a console
// prints, with the line being typed in the window echoed after the text. At
// the raster's text scale k each font pixel is a k x k block, from the top
// left corner.
#pragma once

#include <cstddef>

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 30;
constexpr int TEXT_COLOUR = 7;
// Characters a line typed in the window may hold; more are not taken.
constexpr int TYPED_LINE_CAPACITY = 254;

// Starts drawing at the top left cell of the raster (which the caller has
// cleared), with no line being typed.
void screen_text_start();

// Stops drawing: later text is not shown. The raster keeps what was drawn.
void screen_text_stop();

// Draws again after screen_text_stop, from the cell where the text stood:
// for a console whose questions are asked again from the start each time an
// answer comes, which stops drawing where the answers run out.
void screen_text_resume();

// Draws size bytes from the text position as a console prints them: a line
// feed moves to the next row's start, a carriage return to this row's start,
// a tab to the next multiple of 8 columns; every other byte is one cell, its
// glyph or a box. The position wraps at the right edge; past the last row the
// raster scrolls up a row. The line being typed moves along after the text.
void screen_text_write(const char* bytes, size_t size);

// Appends one byte to the line being typed and echoes it. False, taking
// nothing, when the line is full.
bool screen_text_type(char byte);

// Removes the last byte of the line being typed from the line and the screen.
// False when the line is empty: text before it is never removed.
bool screen_text_rub_out();

// The line being typed, which the caller takes over: its text goes to into
// (room must be at least TYPED_LINE_CAPACITY), it is removed from the screen,
// and typing starts afresh there. Returns its length.
int screen_text_take_typed_line(char* into);
