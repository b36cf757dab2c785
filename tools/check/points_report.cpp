/*
 * Turns one point into a line of text or of tab-separated fields. point_line looks up the file
 * names by the point's indices, then either leaves the wording to text_line, which chooses it by
 * kind, or joins the fields itself. Both forms print their doubles through digits17.
 */
#include "points_report.h"

#include <cstdio>

namespace {

// A double with 17 significant digits, which reads back to the same double.
std::string digits17(double value) {
  char text[40];
  // The longest finite result, such as -1.2345678901234567e-308, has 24 characters and fits with
  // its terminating zero.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

bool is_exact(const PointOfInterest& p) { return p.lo == p.hi; }

// "x in [A, B]" for a bracket, "x = X" for an exact x.
std::string where_text(const PointOfInterest& p) {
  if (is_exact(p)) return "x = " + digits17(p.x);
  return "x in [" + digits17(p.lo) + ", " + digits17(p.hi) + "]";
}

std::string text_line(const PointOfInterest& p, const std::string& name, const std::string& other) {
  switch (p.kind) {
    case PointKind::ROOT:
    case PointKind::BREAK: return name + ": " + point_kind_name(p.kind) + " " + where_text(p) + "\n";
    case PointKind::MINIMUM:
    case PointKind::MAXIMUM:
      return name + ": " + point_kind_name(p.kind) + " x = " + digits17(p.x) + " f = " + digits17(p.y) + "\n";
    // This kind and the next spell out their words here, so a new wording in point_kind_name must
    // be repeated.
    case PointKind::INTERSECTION:
      return name + " " + other + ": intersection " + where_text(p) + " y = " + digits17(p.y) + "\n";
    case PointKind::Y_INTERCEPT: return name + ": y-intercept y = " + digits17(p.y) + "\n";
  }
  return "";
}

bool has_y(PointKind kind) { return kind != PointKind::ROOT && kind != PointKind::BREAK; }

}  // namespace

const char* point_kind_name(PointKind kind) {
  switch (kind) {
    case PointKind::ROOT: return "root";
    case PointKind::BREAK: return "break";
    case PointKind::MINIMUM: return "minimum";
    case PointKind::MAXIMUM: return "maximum";
    case PointKind::INTERSECTION: return "intersection";
    case PointKind::Y_INTERCEPT: return "y-intercept";
  }
  return "";
}

std::string point_line(const PointOfInterest& point, const std::vector<std::string>& names, PointsFormat format) {
  const std::string& name = names[static_cast<size_t>(point.source)];
  // A negative index stands for no second file.
  const std::string other = point.other >= 0 ? names[static_cast<size_t>(point.other)] : "";
  if (format == PointsFormat::TEXT) return text_line(point, name, other);
  // The bracket's ends are written, not x itself; a kind without y still gets the last tab.
  return name + "\t" + other + "\t" + point_kind_name(point.kind) + "\t" + digits17(point.lo) + "\t" +
         digits17(point.hi) + "\t" + (has_y(point.kind) ? digits17(point.y) : "") + "\n";
}
