// curvplot-check --points: the roots, breaks, extrema, intersections and
// y-intercepts of the files in an interval, one line a point in x order, as
// text or as tab-separated fields.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "definition/points.h"

enum class PointsFormat { TEXT, TSV };

// One point's line, ending in "\n"; names are the files' names as shown.
// Text: "NAME: root x in [A, B]", "NAME: root x = X", "NAME: break x in [A, B]",
// "NAME: minimum x = X f = Y" (maximum alike), "NAME1 NAME2: intersection x
// in [A, B] y = Y" (or "x = X y = Y"), "NAME: y-intercept y = Y". TSV: the
// fields NAME, NAME2 (empty but for an intersection), the kind, the bracket's
// two ends (the same double twice for an exact x) and y (empty for a root or
// a break). Every double has 17 significant digits.
std::string point_line(const PointOfInterest& point, const std::vector<std::string>& names, PointsFormat format);

// The text of a point's kind: "root", "break", "minimum", "maximum",
// "intersection", "y-intercept".
const char* point_kind_name(PointKind kind);
