#include "pictures/svg_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "base/utf8.h"

namespace {

// The most bytes one item's text takes before its points or characters.
constexpr size_t ITEM_ROOM = 96;

void append_int(std::string& out, long long value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// value / 100 in its shortest form: "12", "12.5", "-.25".
void append_hundredths(std::string& out, long long value) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  const long long whole = value / 100, part = value % 100;
  if (whole != 0 || part == 0) append_int(out, whole);
  if (part == 0) return;
  out += '.';
  out += static_cast<char>('0' + part / 10);
  if (part % 10 != 0) out += static_cast<char>('0' + part % 10);
}

// A pixel's centre, in hundredths of a unit.
long long centre(int pixel) { return 100LL * pixel + 50; }

void append_colour(std::string& out, PaletteColour c) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '#';
  const bool short_form = c.red % 17 == 0 && c.green % 17 == 0 && c.blue % 17 == 0;
  for (const uint8_t part : {c.red, c.green, c.blue}) {
    out += HEX[part >> 4];
    if (!short_form) out += HEX[part & 15];
  }
}

void append_point(std::string& out, long long x, long long y) {
  append_hundredths(out, x);
  out += ',';
  append_hundredths(out, y);
}

// A curve as one subpath: its first point, then each next one relative to
// the one before, from the rows in hundredths (rounded once each, so that
// the steps add up to every point's own row). A curve of one point is a
// step of a hundredth, which the square caps show as that pixel (a step of
// length 0 is not drawn by every renderer).
void append_curve(std::string& out, const Drawing& drawing, const DrawingItem& item) {
  long long x = 0, y = 0;
  for (int k = 0; k < item.count; ++k) {
    const CurvePoint& point = drawing.points[static_cast<size_t>(item.first + k)];
    const long long px = centre(point.column), py = std::llround((point.real_row + 0.5) * 100);
    if (k == 0) {
      out += 'M';
      append_point(out, px, py);
      out += 'l';
      if (item.count == 1) out += ".01,0";
    } else {
      if (k > 1) out += ' ';
      append_point(out, px - x, py - y);
    }
    x = px;
    y = py;
  }
}

// A line through the centres of its end pixels; with square caps it covers
// both of them, as the raster does.
void append_line(std::string& out, const DrawingItem& item) {
  out += 'M';
  append_point(out, centre(item.left), centre(item.top));
  if (item.top == item.bottom) {
    out += 'H';
    append_hundredths(out, centre(item.right));
  } else if (item.left == item.right) {
    out += 'V';
    append_hundredths(out, centre(item.bottom));
  } else {
    out += 'L';
    append_point(out, centre(item.right), centre(item.bottom));
  }
}

// Consecutive curves, or lines, of one colour make one path.
size_t append_path(std::string& out, const Drawing& drawing, size_t first, const PaletteColour* palette) {
  const DrawingItem& head = drawing.items[first];
  out += "<path stroke=\"";
  append_colour(out, palette[head.colour]);
  out += "\" d=\"";
  size_t k = first;
  for (; k < drawing.items.size(); ++k) {
    const DrawingItem& item = drawing.items[k];
    if (item.kind != head.kind || item.colour != head.colour) break;
    out.reserve(out.size() + ITEM_ROOM + 16 * static_cast<size_t>(item.count));
    if (item.kind == DrawingKind::CURVE) {
      append_curve(out, drawing, item);
    } else {
      append_line(out, item);
    }
  }
  out += "\"/>\n";
  return k;
}

void append_box(std::string& out, const DrawingItem& item, const PaletteColour* palette) {
  out += "<rect x=\"";
  append_int(out, item.left);
  out += "\" y=\"";
  append_int(out, item.top);
  out += "\" width=\"";
  append_int(out, item.right - item.left + 1);
  out += "\" height=\"";
  append_int(out, item.bottom - item.top + 1);
  out += "\" fill=\"";
  append_colour(out, palette[item.colour]);
  out += "\"/>\n";
}

// A ring round a pixel's centre, stroked as the curves are.
void append_ring(std::string& out, const DrawingItem& item, const PaletteColour* palette) {
  out += "<circle cx=\"";
  append_hundredths(out, centre(item.left));
  out += "\" cy=\"";
  append_hundredths(out, centre(item.top));
  out += "\" r=\"";
  append_int(out, item.right);
  out += "\" stroke=\"";
  append_colour(out, palette[item.colour]);
  out += "\"/>\n";
}

// A character as XML text: the five that markup uses escaped, and the
// replacement character for a byte that is no character and for the
// controls, which XML cannot hold.
void append_character(std::string& out, const unsigned char* at, int bytes, unsigned code) {
  if (code == NOT_A_CHARACTER || code < 0x20 || code == 0x7F || code == 0xFFFE || code == 0xFFFF) {
    out += "\xEF\xBF\xBD";
  } else if (code == '<') {
    out += "&lt;";
  } else if (code == '>') {
    out += "&gt;";
  } else if (code == '&') {
    out += "&amp;";
  } else {
    out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(bytes));
  }
}

// The numbers' bytes are Latin-1 for the raster; they are digits, signs,
// points and letters, which UTF-8 writes the same.
void append_text(std::string& out, const Drawing& drawing, const DrawingItem& item, const PaletteColour* palette) {
  const double baseline = item.font == TextFont::NUMBER ? NUMBER_BASELINE : NAME_BASELINE;
  out += "<text x=\"";
  append_int(out, item.left);
  out += "\" y=\"";
  append_hundredths(out, std::llround((item.top + baseline * item.scale) * 100));
  if (item.scale != 1) {
    out += "\" font-size=\"";
    append_hundredths(out, std::llround(TEXT_SIZE * item.scale * 100));
  }
  out += "\" fill=\"";
  append_colour(out, palette[item.colour]);
  out += "\">";
  if (item.elided) out += "\xE2\x80\xA6";
  const auto* text = reinterpret_cast<const unsigned char*>(&drawing.characters[static_cast<size_t>(item.first)]);
  for (int k = 0; k < item.count;) {
    int bytes = 0;
    const unsigned code = decode_utf8(text + k, bytes);
    append_character(out, text + k, bytes, code);
    k += bytes;
  }
  out += "</text>\n";
}

void append_header(std::string& out, const Drawing& drawing, const PaletteColour* palette, int scale) {
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  append_int(out, static_cast<long long>(drawing.width) * scale);
  out += "\" height=\"";
  append_int(out, static_cast<long long>(drawing.height) * scale);
  out += "\" viewBox=\"0 0 ";
  append_int(out, drawing.width);
  out += ' ';
  append_int(out, drawing.height);
  out += "\" fill=\"none\" stroke-linecap=\"square\" stroke-linejoin=\"round\" font-family=\"";
  out += TEXT_FACE;
  out += ", monospace\" font-size=\"";
  append_hundredths(out, std::llround(TEXT_SIZE * 100));
  out += "\" xml:space=\"preserve\">\n<rect width=\"100%\" height=\"100%\" fill=\"";
  append_colour(out, palette[0]);
  out += "\"/>\n";
}

}  // namespace

void write_svg(const Drawing& drawing, const PaletteColour* palette, int scale, std::string& out) {
  out.clear();
  out.reserve(1024 + 8 * drawing.points.size() + ITEM_ROOM * drawing.items.size());
  append_header(out, drawing, palette, scale);
  for (size_t k = 0; k < drawing.items.size();) {
    const DrawingItem& item = drawing.items[k];
    switch (item.kind) {
      case DrawingKind::CURVE:
      case DrawingKind::LINE: k = append_path(out, drawing, k, palette); continue;
      case DrawingKind::BOX: append_box(out, item, palette); break;
      case DrawingKind::TEXT: append_text(out, drawing, item, palette); break;
      case DrawingKind::RING: append_ring(out, item, palette); break;
    }
    ++k;
  }
  out += "</svg>\n";
}
