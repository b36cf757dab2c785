#include "plot/legend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/console_font.h"
#include "base/display.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "raster_picture.h"

namespace {

class legend : public testing::Test {
 protected:
  void TearDown() override {
    set_definition_file_name(DEFINITION_FILE_NAME);
    reset_program_state();
  }
  // Draws the legend of names on a cleared raster and returns its rectangle.
  PixelBox draw(std::vector<const char*> names) {
    set_definition_file_names(names.data(), static_cast<int>(names.size()));
    clear_screen(display);
    draw_legend(view, display);
    return legend_rectangle(view);
  }
};

// Whether the cell of the legend's line `line`, character `cell`, shows glyph
// in colour and nothing else.
bool cell_shows(const PixelBox& box, int line, int cell, const uint8_t* glyph, int colour) {
  const int left = box.left + 1 + LEGEND_PADDING + cell * CONSOLE_GLYPH_WIDTH;
  const int top = box.top + 1 + LEGEND_PADDING + line * CONSOLE_GLYPH_HEIGHT;
  for (int y = 0; y < CONSOLE_GLYPH_HEIGHT; ++y)
    for (int x = 0; x < CONSOLE_GLYPH_WIDTH; ++x) {
      const bool set = (glyph[y] & (0x80u >> x)) != 0;
      if (raster_row(display, top + y)[left + x] != (set ? colour : 0)) return false;
    }
  return true;
}

}  // namespace

TEST_F(legend, one_file_has_none) {
  const PixelBox box = draw({"a.ini"});
  EXPECT_TRUE(is_empty(box));
  EXPECT_EQ(raster_picture(560, 0, 80, 60), raster_picture(0, 0, 80, 60));  // all black
}

// The frame in dark grey around black, as wide as the longest name, against
// the top right corner; each name in its file's colour.
TEST_F(legend, names_in_their_colours_in_a_framed_rectangle) {
  const PixelBox box = draw({"a.ini", "bb.ini", "c"});
  ASSERT_FALSE(is_empty(box));
  EXPECT_EQ(box.right, SCREEN_COLUMNS - 1 - LEGEND_MARGIN);
  EXPECT_EQ(box.top, LEGEND_MARGIN);
  EXPECT_EQ(box.right - box.left + 1, 2 + 2 * LEGEND_PADDING + 6 * CONSOLE_GLYPH_WIDTH);
  EXPECT_EQ(box.bottom - box.top + 1, 2 + 2 * LEGEND_PADDING + 3 * CONSOLE_GLYPH_HEIGHT);
  EXPECT_EQ(raster_picture(box.left - 1, box.top - 1, 4, 3), "....\n.888\n.8..\n");
  EXPECT_EQ(raster_picture(box.right - 2, box.bottom - 1, 4, 3), "..8.\n888.\n....\n");
  const char* names[] = {"a.ini", "bb.ini", "c"};
  for (int line = 0; line < 3; ++line)
    for (int cell = 0; cell < static_cast<int>(std::strlen(names[line])); ++cell) {
      SCOPED_TRACE(std::string(names[line]) + " cell " + std::to_string(cell));
      const auto byte = static_cast<unsigned char>(names[line][cell]);
      EXPECT_TRUE(cell_shows(box, line, cell, CONSOLE_FONT[byte], CURVE_COLOURS[line]));
    }
  EXPECT_TRUE(cell_shows(box, 2, 1, CONSOLE_FONT[' '], 0));  // after "c": blank
}

TEST_F(legend, covers_what_was_drawn_under_it) {
  set_definition_file_names(std::vector<const char*>{"a", "b"}.data(), 2);
  std::memset(display.pixels.data(), 15, display.pixels.size());
  mark_raster_written(display);
  draw_legend(view, display);
  const PixelBox box = legend_rectangle(view);
  EXPECT_EQ(raster_row(display, box.top + 1)[box.left + 1], 0);
  EXPECT_EQ(raster_row(display, box.top - 1)[box.left], 15);
  EXPECT_EQ(raster_row(display, box.top)[box.left - 1], 15);
}

// Names are read as UTF-8 and shown through the Latin-1 font; a long one
// keeps its last characters after an ellipsis.
TEST_F(legend, long_and_foreign_names) {
  const std::string long_name = "a-long-folder-name/approximation.ini";  // 36 characters
  const PixelBox box = draw({long_name.c_str(), "caf\xc3\xa9\xe2\x86\x92\xff.ini"});
  EXPECT_EQ(box.right - box.left + 1, 2 + 2 * LEGEND_PADDING + LEGEND_MAX_CHARACTERS * CONSOLE_GLYPH_WIDTH);
  EXPECT_TRUE(cell_shows(box, 0, 0, CONSOLE_ELLIPSIS_GLYPH, CURVE_COLOURS[0]));
  const std::string kept = long_name.substr(long_name.size() - (LEGEND_MAX_CHARACTERS - 1));
  for (int cell = 1; cell < LEGEND_MAX_CHARACTERS; ++cell) {
    SCOPED_TRACE(cell);
    EXPECT_TRUE(cell_shows(box, 0, cell, CONSOLE_FONT[static_cast<unsigned char>(kept[cell - 1])], CURVE_COLOURS[0]));
  }
  const uint8_t* second[] = {CONSOLE_FONT['c'], CONSOLE_FONT['a'], CONSOLE_FONT['f'], CONSOLE_FONT[0xE9],
                             CONSOLE_BOX_GLYPH, CONSOLE_BOX_GLYPH, CONSOLE_FONT['.']};
  for (int cell = 0; cell < 7; ++cell) {
    SCOPED_TRACE(cell);
    EXPECT_TRUE(cell_shows(box, 1, cell, second[cell], CURVE_COLOURS[1]));
  }
}
