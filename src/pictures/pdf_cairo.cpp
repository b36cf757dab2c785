// The drawing as a PDF page through cairo, its text in DejaVu Sans Mono as
// fontconfig finds it.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/utf8.h"
#include "pictures/pdf_picture.h"

namespace {

// Where cairo's bytes go, and the system's reason for the first failed write.
struct PdfSink {
  std::FILE* file;
  int error;
};

cairo_status_t write_pdf_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PdfSink*>(closure);
  if (std::fwrite(data, 1, length, sink->file) == length) return CAIRO_STATUS_SUCCESS;
  if (sink->error == 0) sink->error = errno != 0 ? errno : EIO;
  return CAIRO_STATUS_WRITE_ERROR;
}

struct PatternFreer {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FaceFreer {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
struct SurfaceFreer {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFreer {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// The text face as fontconfig finds it by name: null, with error set, when
// the font it finds is another (DejaVu Sans Mono is not installed).
cairo_font_face_t* find_text_face(std::string& error) {
  std::unique_ptr<FcPattern, PatternFreer> wanted(FcNameParse(reinterpret_cast<const FcChar8*>(TEXT_FACE)));
  if (wanted == nullptr || FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern) == FcFalse) {
    error = "fontconfig could not start";
    return nullptr;
  }
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, PatternFreer> found(FcFontMatch(nullptr, wanted.get(), &result));
  FcChar8* family = nullptr;
  if (found == nullptr || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      std::strcmp(reinterpret_cast<const char*>(family), TEXT_FACE) != 0) {
    error = std::string("the font ") + TEXT_FACE + " is not installed (Debian: fonts-dejavu-core)";
    return nullptr;
  }
  return cairo_ft_font_face_create_for_pattern(found.get());
}

void set_colour(cairo_t* cr, PaletteColour c) {
  cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// A pixel's centre.
double centre(int pixel) { return pixel + 0.5; }

// A curve as one subpath through its columns' centres at their unrounded
// rows; a curve of one point is a step of a hundredth, which the square caps
// show as that pixel (a step of length 0 is not drawn by every reader).
void add_curve(cairo_t* cr, const Drawing& drawing, const DrawingItem& item) {
  for (int k = 0; k < item.count; ++k) {
    const CurvePoint& point = drawing.points[static_cast<size_t>(item.first + k)];
    const double x = centre(point.column), y = point.real_row + 0.5;
    if (k == 0) cairo_move_to(cr, x, y);
    cairo_line_to(cr, item.count == 1 ? x + 0.01 : x, y);
  }
}

// Consecutive curves, or lines, of one colour are stroked as one path.
size_t stroke_path(cairo_t* cr, const Drawing& drawing, size_t first, const PaletteColour* palette) {
  const DrawingItem& head = drawing.items[first];
  size_t k = first;
  for (; k < drawing.items.size(); ++k) {
    const DrawingItem& item = drawing.items[k];
    if (item.kind != head.kind || item.colour != head.colour) break;
    if (item.kind == DrawingKind::CURVE) {
      add_curve(cr, drawing, item);
    } else {
      cairo_move_to(cr, centre(item.left), centre(item.top));
      cairo_line_to(cr, centre(item.right), centre(item.bottom));
    }
  }
  set_colour(cr, palette[head.colour]);
  cairo_stroke(cr);
  return k;
}

void fill_box(cairo_t* cr, const DrawingItem& item, const PaletteColour* palette) {
  cairo_rectangle(cr, item.left, item.top, item.right - item.left + 1, item.bottom - item.top + 1);
  set_colour(cr, palette[item.colour]);
  cairo_fill(cr);
}

// A ring round a pixel's centre, stroked as the curves are.
void stroke_ring(cairo_t* cr, const DrawingItem& item, const PaletteColour* palette) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, centre(item.left), centre(item.top), item.right, 0, 2 * 3.141592653589793);
  set_colour(cr, palette[item.colour]);
  cairo_stroke(cr);
}

// The item's characters as valid UTF-8, which cairo requires: a byte that
// is no character, or a control, becomes the replacement character.
std::string text_of(const Drawing& drawing, const DrawingItem& item) {
  std::string text = item.elided ? "\xE2\x80\xA6" : "";
  const auto* at = reinterpret_cast<const unsigned char*>(&drawing.characters[static_cast<size_t>(item.first)]);
  for (int k = 0; k < item.count;) {
    int bytes = 0;
    const unsigned code = decode_utf8(at + k, bytes);
    if (code == NOT_A_CHARACTER || code < 0x20 || code == 0x7F) {
      text += "\xEF\xBF\xBD";
    } else {
      text.append(reinterpret_cast<const char*>(at + k), static_cast<size_t>(bytes));
    }
    k += bytes;
  }
  return text;
}

void show_text(cairo_t* cr, const Drawing& drawing, const DrawingItem& item, const PaletteColour* palette) {
  const double baseline = item.font == TextFont::NUMBER ? NUMBER_BASELINE : NAME_BASELINE;
  set_colour(cr, palette[item.colour]);
  cairo_set_font_size(cr, TEXT_SIZE * item.scale);
  cairo_move_to(cr, item.left, item.top + baseline * item.scale);
  cairo_show_text(cr, text_of(drawing, item).c_str());
}

void draw_items(cairo_t* cr, const Drawing& drawing, const PaletteColour* palette) {
  set_colour(cr, palette[0]);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (size_t k = 0; k < drawing.items.size();) {
    const DrawingItem& item = drawing.items[k];
    switch (item.kind) {
      case DrawingKind::CURVE:
      case DrawingKind::LINE: k = stroke_path(cr, drawing, k, palette); continue;
      case DrawingKind::BOX: fill_box(cr, item, palette); break;
      case DrawingKind::TEXT: show_text(cr, drawing, item, palette); break;
      case DrawingKind::RING: stroke_ring(cr, item, palette); break;
    }
    ++k;
  }
}

// The page drawn and written; cairo's status afterwards.
cairo_status_t draw_page(cairo_font_face_t* face, PdfSink& sink, const Drawing& drawing, const PaletteColour* palette,
                         int scale) {
  const std::unique_ptr<cairo_surface_t, SurfaceFreer> surface(cairo_pdf_surface_create_for_stream(
      write_pdf_bytes, &sink, static_cast<double>(drawing.width) * scale, static_cast<double>(drawing.height) * scale));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "curvplot-render");
  {
    const std::unique_ptr<cairo_t, ContextFreer> cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    cairo_set_font_face(cr.get(), face);
    draw_items(cr.get(), drawing, palette);
    cairo_show_page(cr.get());
  }
  cairo_surface_finish(surface.get());
  return cairo_surface_status(surface.get());
}

}  // namespace

// Once the page is written, cairo's caches of fonts and fontconfig's of its
// configuration are let go: the program writes one picture and ends.
bool write_pdf(std::FILE* file, const Drawing& drawing, const PaletteColour* palette, int scale, std::string& error) {
  PdfSink sink{file, 0};
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  bool found = false;
  {
    const std::unique_ptr<cairo_font_face_t, FaceFreer> face(find_text_face(error));
    found = face != nullptr;
    if (found) status = draw_page(face.get(), sink, drawing, palette, scale);
  }
  cairo_debug_reset_static_data();
  FcFini();
  if (!found) return false;
  // cairo may finish a surface whose stream refused bytes with a success:
  // the sink's own failure counts too.
  if (status == CAIRO_STATUS_SUCCESS && sink.error == 0) return true;
  error = sink.error != 0 ? std::strerror(sink.error) : cairo_status_to_string(status);
  return false;
}
