#include "interaction/title.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "base/decimal_text.h"
#include "console/shown_text.h"
#include "plot/markers.h"

namespace {

constexpr const char* MINUS_SIGN = "\u2212";
constexpr int NUMBER_SIZE = 64;
static_assert(MAX_FUNCTION_FILES <= 8, "TITLE_SIZE holds the values of 8 functions");

// A text being built in a caller's buffer; what does not fit is dropped
// whole, so a character of several UTF-8 bytes is never cut in half.
struct TitleText {
  char* out;
  size_t size;
  size_t length;
  bool full;  // something did not fit; nothing more is added
};

TitleText start_text(char* out, size_t size) {
  if (size > 0) out[0] = '\0';
  return {out, size, 0, size == 0};
}

// Appends the bytes of one piece, or as many whole UTF-8 characters of it as fit.
void append(TitleText& text, const char* piece) {
  if (text.full) return;
  size_t count = std::strlen(piece);
  if (text.length + count + 1 > text.size) {
    count = text.size - 1 - text.length;
    while (count > 0 && (static_cast<unsigned char>(piece[count]) & 0xC0) == 0x80) --count;
    text.full = true;
  }
  std::memcpy(text.out + text.length, piece, count);
  text.length += count;
  text.out[text.length] = '\0';
}

// Appends a whole number in decimal digits, as a count is written.
void append_count(TitleText& text, int64_t count) {
  char digits[24];
  *std::to_chars(digits, digits + sizeof digits - 1, count).ptr = '\0';
  append(text, digits);
}

// Appends number text, written with '-' by the conversion, with the minus sign
// of typeset text instead.
void append_number_text(TitleText& text, const char* number) {
  for (const char* c = number; *c != '\0'; ++c) {
    const char single[2] = {*c, '\0'};
    append(text, *c == '-' ? MINUS_SIGN : single);
  }
}

// The shortest text that reads back as exactly value: what a reader types
// to get the same double, as curvplot-check --at writes its answers.
void append_exact(TitleText& text, double value) {
  char number[NUMBER_SIZE];
  write_shortest_double(value, number, sizeof number);
  append_number_text(text, number);
}

// "f(1.26) = 1.5876 (piece 2)" for the only function; "f2 = …" for the
// second of several, the first of which also names the x.
void append_reading(TitleText& text, double x, const FunctionReading& reading, int index, int count) {
  if (index > 0) append(text, ", ");
  append(text, "f");
  if (count > 1) append_count(text, index + 1);
  if (index == 0) {
    append(text, "(");
    append_exact(text, x);
    append(text, ")");
  }
  if (!reading.defined) {
    append(text, " undefined");
    return;
  }
  append(text, " = ");
  append_exact(text, reading.value);
  if (reading.piece > 0) {
    append(text, " (piece ");
    append_count(text, reading.piece);
    append(text, ")");
  }
}

// "curvplot — x mX … MX, y mY … MY, grid GX × GY on|off", with "N functions, "
// before the x when the picture holds several, and before that the picture's
// size ("1920×1080, ") when it is not 640x480.
void append_view(TitleText& text, const View& view, int function_count) {
  append(text, "curvplot \u2014 ");
  if (view.width != DEFAULT_WIDTH || view.height != DEFAULT_HEIGHT) {
    append_count(text, view.width);
    append(text, "\u00d7");
    append_count(text, view.height);
    append(text, ", ");
  }
  if (function_count > 1) {
    append_count(text, function_count);
    append(text, " functions, ");
  }
  append(text, "x ");
  append_exact(text, view.mX);
  append(text, " \u2026 ");
  append_exact(text, view.MX);
  append(text, ", y ");
  append_exact(text, view.mY);
  append(text, " \u2026 ");
  append_exact(text, view.MY);
  append(text, ", grid ");
  append_exact(text, view.GX);
  append(text, " \u00d7 ");
  append_exact(text, view.GY);
  append(text, view.grid_on != 0 ? " on" : " off");
}

// Room for one file's name in a point's naming; a longer one is cut short.
constexpr size_t NAME_SIZE = 256;

// "curvplot.ini", with its control characters shown as ^J and so on.
void append_name(TitleText& text, int source) {
  char name[NAME_SIZE];
  const char* given = function_source_name(source);
  write_shown_text(given != nullptr ? given : "", name, sizeof name);
  append(text, name);
}

// The marked point the pointer is near, named in place of the values:
// "root of curvplot.ini: x = 3.141592653589793", "minimum of a.ini: x = …,
// f = …", "intersection of a.ini and b.ini: x = …, y = …", "y-intercept of
// a.ini: y = …".
void append_point(TitleText& text, const PointOfInterest& p) {
  const bool extremum = p.kind == PointKind::MINIMUM || p.kind == PointKind::MAXIMUM;
  append(text, p.kind == PointKind::ROOT           ? "root of "
               : p.kind == PointKind::MINIMUM      ? "minimum of "
               : p.kind == PointKind::MAXIMUM      ? "maximum of "
               : p.kind == PointKind::INTERSECTION ? "intersection of "
                                                   : "y-intercept of ");
  append_name(text, p.source);
  if (p.kind == PointKind::INTERSECTION) {
    append(text, " and ");
    append_name(text, p.other);
  }
  if (p.kind != PointKind::Y_INTERCEPT) {
    append(text, ": x = ");
    append_exact(text, p.x);
  }
  if (p.kind == PointKind::ROOT) return;
  append(text, p.kind == PointKind::Y_INTERCEPT ? ": y = " : extremum ? ", f = " : ", y = ");
  append_exact(text, p.y);
}

// The text already in out, to be added to.
TitleText continue_text(char* out, size_t size) {
  if (size == 0) return start_text(out, size);
  const size_t length = std::strlen(out);
  return {out, size, length, length + 1 >= size};
}

// With the points marked but too many of them in view, or a file whose points
// are not looked for, the title says so.
void append_points_notice(TitleText& text, const View& view) {
  if (view.points_on == 0) return;
  const MarkerLayout& layout = lay_out_markers(view);
  if (layout.too_many) append(text, " \u2014 more than 1000 points: none marked");
  if (layout.unsearched) append(text, " \u2014 points of a file beyond the memory kept not looked for");
}

}  // namespace

void format_view_title(const View& view, char* out, size_t size, int function_count) {
  TitleText text = start_text(out, size);
  append_view(text, view, function_count);
  append_points_notice(text, view);
}

// The plane point of a pixel by the View's mapping, with the extended
// intermediates the plotting formulas use, rounded to double: the x is the
// one the curve is traced at.
void format_cursor_title(const View& view, int px, int py, char* out, size_t size, int function_count,
                         const FunctionReading* readings) {
  TitleText text = start_text(out, size);
  append_view(text, view, function_count);
  const double x = pixel_x(view, px);
  const double y = pixel_y(view, py);
  append(text, " \u2014 x = ");
  append_exact(text, x);
  append(text, ", y = ");
  append_exact(text, y);
  if (readings == nullptr) return;
  append(text, " \u2014 ");
  for (int i = 0; i < function_count; ++i) append_reading(text, x, readings[i], i, function_count);
}

// The x is the one sample_column passes to the function: the column's x
// rounded to double.
// With the points marked, one within NEAR_MARKER_PIXELS of the pointer is
// named instead of the values.
void format_pointer_title(const View& view, int px, int py, char* out, size_t size) {
  const int count = function_source_count();
  const Marker* near = view.points_on != 0 ? marker_near(view, px, py) : nullptr;
  if (near != nullptr) {
    format_cursor_title(view, px, py, out, size, count, nullptr);
    TitleText text = continue_text(out, size);
    append(text, " \u2014 ");
    append_point(text, near->point);
    return;
  }
  FunctionReading readings[MAX_FUNCTION_FILES];
  const double x = pixel_x(view, px);
  for (int i = 0; i < count; ++i) readings[i] = source_reading(i, x);
  format_cursor_title(view, px, py, out, size, count, readings);
  TitleText text = continue_text(out, size);
  append_points_notice(text, view);
}

void format_read_out(const View& view, bool on_picture, int px, int py, char* out, size_t size) {
  if (on_picture && px >= 0 && py >= 0 && px < view.width && py < view.height) {
    format_pointer_title(view, px, py, out, size);
  } else {
    format_view_title(view, out, size, function_source_count());
  }
}
