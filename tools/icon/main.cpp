// curvplot-icon: crops a picture to its centre square and shrinks it to an
// N x N icon. Each icon pixel takes the commonest line colour of the picture
// pixels it covers, so one-pixel lines stay solid at any size. The icon is
// written as a PNG, as an SVG of one square a pixel (the scalable icon), or as
// a C++ table of its pixels (the window's icon), by the output's name ending.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int FAILURE_STATUS = 2;
constexpr int MAX_SIZE = 1024;
constexpr const char* USAGE = "usage: curvplot-icon PICTURE.png SIZE ICON.png|ICON.svg|TABLE.cpp\n";

// An RGB picture, three bytes a pixel, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<png_byte> rgb;
};

struct Rgb {
  png_byte red, green, blue;
};

bool operator==(const Rgb& a, const Rgb& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

Rgb pixel_at(const Picture& picture, int x, int y) {
  const png_byte* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
  return {p[0], p[1], p[2]};
}

// Reads path as 8-bit RGB. False with error set when it is not a readable PNG
// or its pixels do not fit in memory.
bool read_picture(const char* path, Picture& picture, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  try {
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    png_image_free(&image);
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// The colour an icon pixel takes for the picture's block [x0, x1) x [y0, y1):
// the commonest colour other than black, the brighter one on a tie; black
// when the block is all black.
Rgb block_colour(const Picture& picture, int x0, int x1, int y0, int y1) {
  constexpr Rgb black{0, 0, 0};
  Rgb colours[16];
  int counts[16] = {};
  int distinct = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rgb colour = pixel_at(picture, x, y);
      if (colour == black) continue;
      int i = 0;
      while (i < distinct && !(colours[i] == colour)) ++i;
      if (i == distinct && distinct < 16) colours[distinct++] = colour;
      if (i < distinct) ++counts[i];
    }
  }
  int best = -1;
  for (int i = 0; i < distinct; ++i) {
    const auto brightness = [&](int j) { return colours[j].red + colours[j].green + colours[j].blue; };
    if (best < 0 || counts[i] > counts[best] || (counts[i] == counts[best] && brightness(i) > brightness(best)))
      best = i;
  }
  return best < 0 ? black : colours[best];
}

// The picture's centre square shrunk to size x size.
Picture shrink_centre_square(const Picture& picture, int size) {
  const int side = picture.width < picture.height ? picture.width : picture.height;
  const int left = (picture.width - side) / 2;
  const int top = (picture.height - side) / 2;
  Picture icon{size, size, std::vector<png_byte>(static_cast<size_t>(size) * size * 3)};
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      // Blocks cover the square exactly once; a block is never empty because
      // the square is at least as large as the icon.
      const int x0 = left + column * side / size, x1 = left + (column + 1) * side / size;
      const int y0 = top + row * side / size, y1 = top + (row + 1) * side / size;
      const Rgb colour = block_colour(picture, x0, x1, y0, y1);
      png_byte* p = &icon.rgb[(static_cast<size_t>(row) * size + column) * 3];
      p[0] = colour.red;
      p[1] = colour.green;
      p[2] = colour.blue;
    }
  }
  return icon;
}

// Writes the PNG to temporary; false with error set on failure.
bool write_png(const Picture& picture, const std::string& temporary, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, temporary.c_str(), 0, picture.rgb.data(), 0, nullptr)) return true;
  error = image.message;
  return false;
}

// One square of the SVG: a run of equal pixels, grown down over the rows
// that repeat it.
struct Block {
  int x, y, width, height;
  Rgb colour;
};

// The picture's non-black pixels as blocks: each row's runs of one colour,
// a run that repeats the one above it exactly making that block taller.
std::vector<Block> picture_blocks(const Picture& picture) {
  constexpr Rgb black{0, 0, 0};
  std::vector<Block> done, open, next;
  for (int y = 0; y < picture.height; ++y) {
    next.clear();
    for (int x = 0; x < picture.width;) {
      const Rgb colour = pixel_at(picture, x, y);
      int end = x + 1;
      while (end < picture.width && pixel_at(picture, end, y) == colour) ++end;
      if (!(colour == black)) {
        Block run{x, y, end - x, 1, colour};
        for (Block& above : open) {
          if (above.height > 0 && above.x == run.x && above.width == run.width && above.colour == run.colour) {
            run = above;
            run.height += 1;
            above.height = 0;  // continued: taken over by the run
            break;
          }
        }
        next.push_back(run);
      }
      x = end;
    }
    for (const Block& block : open)
      if (block.height > 0) done.push_back(block);
    open.swap(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  return done;
}

// Writes the picture as an SVG of squares on a black ground, one unit a
// pixel, with crisp edges: drawn at its own size it is the PNG icon.
bool write_svg(const Picture& picture, std::FILE* file) {
  std::fprintf(file,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\""
               " shape-rendering=\"crispEdges\">\n"
               "<rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n",
               picture.width, picture.height, picture.width, picture.height, picture.width, picture.height);
  for (const Block& b : picture_blocks(picture))
    std::fprintf(file, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%02x%02x%02x\"/>\n", b.x, b.y,
                 b.width, b.height, b.colour.red, b.colour.green, b.colour.blue);
  return std::fputs("</svg>\n", file) >= 0 && !std::ferror(file);
}

// Writes the picture as the C++ definition of the window's icon
// (src/window/window_icon.h).
bool write_table(const Picture& picture, std::FILE* file) {
  std::fprintf(file,
               "// Made at build time by curvplot-icon: the %d x %d application icon.\n"
               "#include \"window/window_icon.h\"\n\n"
               "namespace {\n"
               "const unsigned char PIXELS[] = {",
               picture.width, picture.height);
  for (size_t i = 0; i < picture.rgb.size(); ++i)
    std::fprintf(file, "%s%u,", i % 24 == 0 ? "\n    " : " ", static_cast<unsigned>(picture.rgb[i]));
  std::fprintf(file,
               "\n};\n"
               "}  // namespace\n\n"
               "const WindowIcon WINDOW_ICON = {%d, PIXELS};\n",
               picture.width);
  return !std::ferror(file);
}

bool ends_with(const std::string& text, const char* ending) {
  const size_t length = std::strlen(ending);
  return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

// Writes the SVG or the table to temporary; false with error set on failure.
bool write_text(const Picture& picture, const std::string& temporary, bool svg, std::string& error) {
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = svg ? write_svg(picture, file) : write_table(picture, file);
  const int saved_errno = errno;
  if (std::fclose(file) != 0 || !written) {
    error = std::strerror(written ? errno : saved_errno);
    return false;
  }
  return true;
}

// Writes picture to path in the form its name ends with, through a temporary
// file beside it, so that a failure leaves whatever was there. False with
// error set on failure.
bool write_picture(const Picture& picture, const std::string& path, std::string& error) {
  const std::string temporary = path + ".part";
  const bool written = ends_with(path, ".svg")   ? write_text(picture, temporary, true, error)
                       : ends_with(path, ".cpp") ? write_text(picture, temporary, false, error)
                                                 : write_png(picture, temporary, error);
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (written) error = std::strerror(errno);
  std::remove(temporary.c_str());
  return false;
}

// The icon size argument: a whole number from 1 to MAX_SIZE, or 0 when it is not.
int parse_size(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > MAX_SIZE) return 0;
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs(USAGE, stderr);
    return FAILURE_STATUS;
  }
  const int size = parse_size(argv[2]);
  if (size == 0) {
    std::fprintf(stderr, "curvplot-icon: the size must be a whole number from 1 to %d\n", MAX_SIZE);
    return FAILURE_STATUS;
  }
  Picture picture;
  std::string error;
  if (!read_picture(argv[1], picture, error)) {
    std::fprintf(stderr, "curvplot-icon: cannot read %s: %s\n", argv[1], error.c_str());
    return FAILURE_STATUS;
  }
  if (picture.width < size || picture.height < size) {
    std::fprintf(stderr, "curvplot-icon: %s is smaller than %d x %d\n", argv[1], size, size);
    return FAILURE_STATUS;
  }
  if (!write_picture(shrink_centre_square(picture, size), argv[3], error)) {
    std::fprintf(stderr, "curvplot-icon: cannot write %s: %s\n", argv[3], error.c_str());
    return FAILURE_STATUS;
  }
  return 0;
}
