// curvplot-render's SVG and PDF pictures read back as a person's tools read
// them: rasterised (rsvg-convert, pdftoppm) at the picture's size and
// compared with the core's raster of the same keys within a pixel, their text
// extracted (the SVG's <text>, pdftotext -bbox) and compared with the
// drawing's, and both checked by a validator (xmllint, qpdf).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/display.h"
#include "base/drawing.h"
#include "base/palette.h"
#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/view.h"
#include "plot/curve.h"
#include "plot/grid.h"
#include "scratch_folder.h"

namespace {

// An RGB picture read from a PNG file; empty when it cannot be read.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<png_byte> bytes;
  PaletteColour at(int x, int y) const {
    const size_t k = 3 * (static_cast<size_t>(y) * width + x);
    return {bytes[k], bytes[k + 1], bytes[k + 2]};
  }
};

RgbPicture read_rgb(const std::string& path) {
  RgbPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.bytes.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.bytes.data(), 0, nullptr) == 0) return {};
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs a shell command line; its exit status.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int render(const std::string& arguments) {
  return run(std::string(CURVPLOT_RENDER) + " " + arguments + " 2>stderr.txt");
}

double distance(PaletteColour a, PaletteColour b) {
  const double r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return std::sqrt(r * r + g * g + bl * bl);
}

// Whether c has at least a third of the way from the background towards
// colour: an anti-aliased stroke of colour is a mixture of the two.
bool leans_towards(PaletteColour c, PaletteColour colour, PaletteColour background) {
  const double dr = colour.red - background.red, dg = colour.green - background.green,
               db = colour.blue - background.blue;
  const double t =
      ((c.red - background.red) * dr + (c.green - background.green) * dg + (c.blue - background.blue) * db) /
      (dr * dr + dg * dg + db * db);
  return t >= 1.0 / 3;
}

// How far c lies from the nearest mixture of colours a and b.
double distance_from_mixtures(PaletteColour c, PaletteColour a, PaletteColour b) {
  const double dr = b.red - a.red, dg = b.green - a.green, db = b.blue - a.blue;
  const double length = dr * dr + dg * dg + db * db;
  double t = length == 0 ? 0 : ((c.red - a.red) * dr + (c.green - a.green) * dg + (c.blue - a.blue) * db) / length;
  t = std::clamp(t, 0.0, 1.0);
  const double red = c.red - (a.red + t * dr), green = c.green - (a.green + t * dg), blue = c.blue - (a.blue + t * db);
  return std::sqrt(red * red + green * green + blue * blue);
}

// Whether c is as near to a mixture of two other colours drawn (or the
// background) as to colour: where strokes cross or lie side by side, their
// anti-aliased edges mix.
bool is_a_mixture_of_others(PaletteColour c, int colour, const std::vector<int>& used, const PaletteColour* palette) {
  const double to_colour = distance(c, palette[colour]);
  for (const int a : used)
    for (const int b : used)
      if (a != colour && b != colour && distance_from_mixtures(c, palette[a], palette[b]) <= to_colour) return true;
  return false;
}

// The pixels the boxes behind the numbers and the legend cover, and a margin
// of two round them: the vector text there is another face than the raster's.
std::vector<bool> text_areas(const Drawing& d) {
  std::vector<bool> area(static_cast<size_t>(d.width) * d.height, false);
  for (const DrawingItem& item : d.items) {
    if (item.kind != DrawingKind::BOX) continue;
    for (int y = std::max(0, item.top - 2); y <= std::min(d.height - 1, item.bottom + 2); ++y)
      for (int x = std::max(0, item.left - 2); x <= std::min(d.width - 1, item.right + 2); ++x)
        area[static_cast<size_t>(y) * d.width + x] = true;
  }
  return area;
}

bool is_curve_colour(int colour) { return std::find(CURVE_COLOURS, CURVE_COLOURS + 8, colour) != CURVE_COLOURS + 8; }

// The pixels that the curves (and rings) of each colour light before anything is drawn
// over them: a later curve or a grid line may hide them in the raster, not
// their anti-aliased edges in a vector picture.
std::vector<std::vector<bool>> curve_coverage() {
  const Drawing& drawing = display.drawing;
  std::vector<std::vector<bool>> covered(PALETTE_SIZE);
  for (const int colour : CURVE_COLOURS) {
    Display alone;
    size_display(alone, {display.width, display.height});
    set_colour(alone, 1);
    for (const DrawingItem& item : drawing.items) {
      if (item.kind == DrawingKind::RING && item.colour == colour) add_ring(alone, 1, item.left, item.top, item.right);
      if (item.kind != DrawingKind::CURVE || item.colour != colour) continue;
      const CurvePoint* points = &drawing.points[static_cast<size_t>(item.first)];
      move_to(alone, points[0].column, points[0].row);
      for (int k = 0; k < item.count; ++k) line_to(alone, points[k].column, points[k].row);
    }
    covered[static_cast<size_t>(colour)].resize(alone.pixels.size());
    for (size_t k = 0; k < alone.pixels.size(); ++k) covered[static_cast<size_t>(colour)][k] = alone.pixels[k] != 0;
  }
  return covered;
}

// Every curve pixel of the raster has a stroke of its colour within a pixel
// in the rasterisation (mixed, where strokes cross, with another), and every
// stroke of a curve's colour there, nearer to it than to any mixture of the
// other colours drawn, lies within a pixel of where that
// curve lights the raster.
void expect_same_curves(const RgbPicture& vector, const PaletteColour* palette, const std::vector<bool>& text) {
  const std::vector<std::vector<bool>> covered = curve_coverage();
  std::vector<int> used{0};  // the colours of everything drawn
  for (const DrawingItem& item : display.drawing.items)
    if (std::find(used.begin(), used.end(), item.colour) == used.end()) used.push_back(item.colour);
  int missing = 0, stray = 0;
  const auto near = [&](int x, int y, auto&& test) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < SCREEN_COLUMNS && v < SCREEN_ROWS && test(u, v)) return true;
      }
    return false;
  };
  for (int y = 0; y < SCREEN_ROWS; ++y)
    for (int x = 0; x < SCREEN_COLUMNS; ++x) {
      if (text[static_cast<size_t>(y) * SCREEN_COLUMNS + x]) continue;
      const int colour = raster_row(display, y)[x];
      if (is_curve_colour(colour) &&
          !near(x, y, [&](int u, int v) { return leans_towards(vector.at(u, v), palette[colour], palette[0]); }) &&
          missing++ < 5)
        ADD_FAILURE() << "no stroke near the curve's pixel (" << x << ", " << y << ")";
      for (const int curve : CURVE_COLOURS) {
        const PaletteColour seen = vector.at(x, y);
        if (distance(seen, palette[curve]) > 0.4 * distance(palette[curve], palette[0])) continue;
        if (is_a_mixture_of_others(seen, curve, used, palette)) continue;
        const std::vector<bool>& lit = covered[static_cast<size_t>(curve)];
        if (!near(x, y, [&](int u, int v) { return lit[static_cast<size_t>(v) * SCREEN_COLUMNS + u]; }) && stray++ < 5)
          ADD_FAILURE() << "a stroke of colour " << curve << " at (" << x << ", " << y << ") is off the curve";
      }
    }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(stray, 0);
}

// The share of the pixels of a column (or row) outside the text that show
// colour closer than any other of the palette's.
double share_in(const RgbPicture& vector, const PaletteColour* palette, const std::vector<bool>& text, bool column,
                int at, int colour) {
  int shown = 0, counted = 0;
  const int length = column ? SCREEN_ROWS : SCREEN_COLUMNS;
  for (int k = 0; k < length; ++k) {
    const int x = column ? at : k, y = column ? k : at;
    if (text[static_cast<size_t>(y) * SCREEN_COLUMNS + x]) continue;
    ++counted;
    shown += distance(vector.at(x, y), palette[colour]) < 30 ? 1 : 0;
  }
  return counted == 0 ? 1 : static_cast<double>(shown) / counted;
}

// Every grid line and axis of the raster is in the same column or row, in its
// colour, and the columns and rows beside it are not.
void expect_same_grid(const RgbPicture& vector, const PaletteColour* palette, const std::vector<bool>& text) {
  if (view.grid_on == 0) return;
  for (int px = 0; px < SCREEN_COLUMNS; ++px) {
    const int colour = grid_column_colour(view, static_cast<int16_t>(px));
    if (colour == 0) continue;
    EXPECT_GT(share_in(vector, palette, text, true, px, colour), 0.8) << "column " << px;
    for (const int beside : {px - 1, px + 1})
      if (beside >= 0 && beside < SCREEN_COLUMNS && grid_column_colour(view, static_cast<int16_t>(beside)) == 0) {
        EXPECT_LT(share_in(vector, palette, text, true, beside, colour), 0.2) << "column " << beside;
      }
  }
  for (int py = 0; py < SCREEN_ROWS; ++py) {
    const int colour = grid_row_colour(view, static_cast<int16_t>(py));
    if (colour == 0) continue;
    EXPECT_GT(share_in(vector, palette, text, false, py, colour), 0.8) << "row " << py;
    for (const int beside : {py - 1, py + 1})
      if (beside >= 0 && beside < SCREEN_ROWS && grid_row_colour(view, static_cast<int16_t>(beside)) == 0) {
        EXPECT_LT(share_in(vector, palette, text, false, beside, colour), 0.2) << "row " << beside;
      }
  }
}

// A text as found in a vector picture: the characters and where it starts.
struct PlacedText {
  std::string text;
  double left, top, bottom;
};

// The drawing's texts, with an elided name's ellipsis, and their cells.
std::vector<PlacedText> drawn_texts() {
  std::vector<PlacedText> texts;
  for (const DrawingItem& item : display.drawing.items) {
    if (item.kind != DrawingKind::TEXT) continue;
    std::string text = item.elided ? "\xE2\x80\xA6" : "";
    text.append(&display.drawing.characters[static_cast<size_t>(item.first)], static_cast<size_t>(item.count));
    const int height = (item.font == TextFont::NUMBER ? 8 : 16) * item.scale;
    texts.push_back(
        {text, static_cast<double>(item.left), static_cast<double>(item.top), static_cast<double>(item.top + height)});
  }
  return texts;
}

// The value of attribute name="..." in the element text, as a number.
double attribute(const std::string& element, const std::string& name) {
  const size_t at = element.find(" " + name + "=\"");
  return at == std::string::npos ? NAN : std::stod(element.substr(at + name.size() + 3));
}

// Each element <tag ...>content</tag> of the text: its opening tag and content.
std::vector<std::pair<std::string, std::string>> elements(const std::string& text, const std::string& tag) {
  std::vector<std::pair<std::string, std::string>> found;
  const std::string open = "<" + tag + " ", close = "</" + tag + ">";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const size_t content = text.find('>', at) + 1, end = text.find(close, content);
    found.emplace_back(text.substr(at, content - at), text.substr(content, end - content));
  }
  return found;
}

// The SVG's <text> elements: their characters and the baseline's start.
std::vector<PlacedText> svg_texts(const std::string& svg) {
  std::vector<PlacedText> texts;
  for (const auto& [tag, content] : elements(svg, "text")) {
    const double y = attribute(tag, "y");
    texts.push_back({content, attribute(tag, "x"), y, y});
  }
  return texts;
}

// The words pdftotext finds, with their boxes.
std::vector<PlacedText> pdf_words(const std::string& html) {
  std::vector<PlacedText> words;
  for (const auto& [tag, content] : elements(html, "word"))
    words.push_back({content, attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "yMax")});
  return words;
}

// Each text of the drawing is found once, with the same characters, within a
// character cell (8 pixels) of its place: the found box overlaps the cell's
// rows, or the baseline lies in them.
void expect_same_texts(std::vector<PlacedText> found) {
  const std::vector<PlacedText> expected = drawn_texts();
  EXPECT_EQ(found.size(), expected.size());
  for (const PlacedText& text : expected) {
    SCOPED_TRACE("text \"" + text.text + "\"");
    const auto match = std::find_if(found.begin(), found.end(), [&](const PlacedText& f) {
      return f.text == text.text && std::abs(f.left - text.left) < 8 && f.bottom > text.top - 8 &&
             f.top < text.bottom + 8;
    });
    EXPECT_NE(match, found.end());
    if (match != found.end()) found.erase(match);
  }
}

class vector_picture : public testing::Test {
 protected:
  void TearDown() override {
    set_definition_file_name(DEFINITION_FILE_NAME);
    reset_program_state();
  }
  ScratchFolder folder_{"vector", ScratchFolder::ENTER};
};

const char* const EXAMPLE = "-3.14159, 0\nsin(x)\n0,\nx^2\n";

// Eight functions for the legend, with jumps, gaps and a run of a single
// column (the piece (0, 0.04) holds only column 320's x).
const char* const EIGHT[8] = {
    EXAMPLE,        "\nsin(x)*3\n",  "\nfloor(x)\n", "-5, 5\n0.1*x^3\n",
    "0, 0.04\n3\n", "\n1/(x-0.5)\n", "\ntan(x)\n",   "-8, -2\n-5\n2, 8\n5\n",
};

}  // namespace

TEST_F(vector_picture, rasterised_and_read_back_they_show_the_raster) {
  const char* names[8] = {"curvplot.ini", "sine.ini", "floor.ini", "cubic.ini",
                          "dot.ini",      "pole.ini", "tan.ini",   "steps.ini"};
  for (int k = 0; k < 8; ++k) write_file(names[k], EIGHT[k]);
  struct Row {
    const char* name;
    const char* keys;
    int files;
    Theme theme;
  } rows[] = {
      {"the example with the grid and numbers", "gn", 1, Theme::DARK},
      {"the same on white", "gn", 1, Theme::LIGHT},
      {"eight functions, grid on", "g", 8, Theme::DARK},
      {"two functions with their points ringed", "gp", 2, Theme::DARK},
      {"eight functions with numbers on white, zoomed out", ",n", 8, Theme::LIGHT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_definition_file_names(names, row.files);
    std::vector<int> codes;
    for (const char* k = row.keys; *k != '\0'; ++k) codes.push_back(*k);
    run_headless(codes.data(), static_cast<int>(codes.size()), nullptr);
    std::string arguments =
        std::string("--keys '") + row.keys + "' --theme " + (row.theme == Theme::LIGHT ? "light" : "dark");
    for (int k = 0; k < row.files; ++k) arguments += std::string(" ") + names[k];
    ASSERT_EQ(render(arguments + " -o picture.svg"), 0) << file_text("stderr.txt");
    ASSERT_EQ(render(arguments + " -o picture.pdf"), 0) << file_text("stderr.txt");
    EXPECT_EQ(run("xmllint --noout picture.svg"), 0);
    EXPECT_EQ(run("qpdf --check picture.pdf >/dev/null"), 0);
    ASSERT_EQ(run("rsvg-convert -w 640 -h 480 -o svg.png picture.svg"), 0);
    ASSERT_EQ(run("pdftoppm -png -singlefile -scale-to-x 640 -scale-to-y 480 picture.pdf pdf"), 0);
    ASSERT_EQ(run("pdftotext -bbox picture.pdf words.html"), 0);
    const PaletteColour* palette = theme_palette(row.theme);
    const std::vector<bool> text = text_areas(display.drawing);
    for (const char* raster : {"svg.png", "pdf.png"}) {
      SCOPED_TRACE(raster);
      const RgbPicture picture = read_rgb(raster);
      ASSERT_EQ(picture.width, SCREEN_COLUMNS);
      ASSERT_EQ(picture.height, SCREEN_ROWS);
      expect_same_curves(picture, palette, text);
      expect_same_grid(picture, palette, text);
    }
    const std::string svg = file_text("picture.svg");
    EXPECT_NE(svg.find("viewBox=\"0 0 640 480\""), std::string::npos);
    {
      SCOPED_TRACE("the SVG's text");
      expect_same_texts(svg_texts(svg));
    }
    {
      SCOPED_TRACE("the PDF's text");
      expect_same_texts(pdf_words(file_text("words.html")));
    }
  }
}

TEST_F(vector_picture, the_pdf_embeds_dejavu_sans_mono) {
  write_file("curvplot.ini", EXAMPLE);
  ASSERT_EQ(render("--keys n -o picture.pdf"), 0) << file_text("stderr.txt");
  ASSERT_EQ(run("pdffonts picture.pdf > fonts.txt"), 0);
  const std::string fonts = file_text("fonts.txt");
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find(" yes "), std::string::npos) << "embedded: " << fonts;
}

TEST_F(vector_picture, format_and_theme_from_the_command_line) {
  write_file("curvplot.ini", EXAMPLE);
  struct Row {
    const char* arguments;
    const char* written;  // the file expected, null for a usage error
    const char* starts;   // its first bytes
  } rows[] = {
      {"-o a.SVG", "a.SVG", "<?xml"},
      {"-o a.Pdf", "a.Pdf", "%PDF"},
      {"--format svg", "curvplot.svg", "<?xml"},
      {"--format pdf -o b.png", "b.png", "%PDF"},
      {"--format png -o c", "c", "\x89PNG"},
      {"-o plain", "plain", "\x89PNG"},
      {"--format svg -o - > d.txt", "d.txt", "<?xml"},
      {"-o e.jpg", nullptr, nullptr},
      {"-o .svg.gif", nullptr, nullptr},
      {"--format gif", nullptr, nullptr},
      {"--theme blue", nullptr, nullptr},
      {"--dialogue -o f.svg", nullptr, nullptr},
      {"--format svg --format pdf", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    const int status = render(row.arguments);
    if (row.written == nullptr) {
      EXPECT_EQ(status, 2);
      EXPECT_NE(file_text("stderr.txt").find("Try 'curvplot-render --help'"), std::string::npos);
      continue;
    }
    EXPECT_EQ(status, 0) << file_text("stderr.txt");
    EXPECT_EQ(file_text(row.written).rfind(row.starts, 0), 0u);
  }
  EXPECT_NE(access("e.jpg", F_OK), 0);
}

TEST_F(vector_picture, a_failed_write_is_said_and_leaves_the_old_file) {
  write_file("curvplot.ini", EXAMPLE);
  write_file("old.svg", "old");
  for (const char* format : {"svg", "pdf"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(render(std::string("--format ") + format + " -o /dev/full"), 2);
    EXPECT_NE(file_text("stderr.txt").find("cannot write /dev/full"), std::string::npos) << file_text("stderr.txt");
  }
  EXPECT_EQ(render("-o missing/x.svg"), 2);
  EXPECT_EQ(file_text("old.svg"), "old");
}

TEST_F(vector_picture, names_of_any_bytes_are_well_formed_text) {
  // A name with markup's characters, a control character and a byte that is
  // no UTF-8, beside one long enough to be elided.
  const std::string odd = "a<&>\x01\xff.ini";
  const std::string long_name = "a-name-long-enough-to-lose-its-start.ini";
  write_file(odd, EXAMPLE);
  write_file(long_name, "\nsin(x)\n");
  const std::string names = "\"$(printf 'a<&>\\001\\377.ini')\" " + long_name;
  ASSERT_EQ(render("-o picture.svg " + names), 0) << file_text("stderr.txt");
  ASSERT_EQ(render("-o picture.pdf " + names), 0) << file_text("stderr.txt");
  EXPECT_EQ(run("xmllint --noout picture.svg"), 0);
  EXPECT_EQ(run("qpdf --check picture.pdf >/dev/null"), 0);
  const std::string svg = file_text("picture.svg");
  EXPECT_NE(svg.find(">a&lt;&amp;&gt;\xEF\xBF\xBD\xEF\xBF\xBD.ini</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">\xE2\x80\xA6" + long_name.substr(long_name.size() - 23) + "</text>"), std::string::npos);
  ASSERT_EQ(run("pdftotext picture.pdf words.txt"), 0);
  EXPECT_NE(file_text("words.txt").find("\xE2\x80\xA6" + long_name.substr(long_name.size() - 23)), std::string::npos);
}

TEST_F(vector_picture, a_scale_shows_the_same_units_larger) {
  write_file("curvplot.ini", EXAMPLE);
  ASSERT_EQ(render("--scale 2 -o picture.svg"), 0) << file_text("stderr.txt");
  EXPECT_NE(file_text("picture.svg").find("width=\"1280\" height=\"960\" viewBox=\"0 0 640 480\""), std::string::npos);
  ASSERT_EQ(render("--scale 2 -o picture.pdf"), 0) << file_text("stderr.txt");
  ASSERT_EQ(run("pdfinfo picture.pdf > info.txt"), 0);
  EXPECT_NE(file_text("info.txt").find("1280 x 960 pts"), std::string::npos) << file_text("info.txt");
}

TEST_F(vector_picture, the_readmes_light_picture_is_what_the_light_theme_draws) {
  write_file("curvplot.ini", EXAMPLE);
  ASSERT_EQ(render("--keys gn --theme light -o light.png"), 0) << file_text("stderr.txt");
  EXPECT_EQ(run("cmp -s light.png " CURVPLOT_SOURCE_DIR "/docs/light.png"), 0);
}

TEST_F(vector_picture, key_s_among_the_keys_keeps_the_view_as_the_window_does) {
  write_file("curvplot.ini", EXAMPLE);
  ASSERT_EQ(render("--keys gsn -o final.png"), 0) << file_text("stderr.txt");
  ASSERT_EQ(render("--keys g -o view.png"), 0);
  ASSERT_EQ(render("--keys g -o view.svg"), 0);
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind("curvplot-", 0) == 0) kept.push_back(entry.path().filename().string());
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].substr(kept[0].size() - 4), ".png");
  EXPECT_EQ(file_text(kept[0]), file_text("view.png")) << "the view when s was pressed, before n";
  EXPECT_EQ(file_text(kept[1]), file_text("view.svg"));
}
