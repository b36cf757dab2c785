// The words of curvplot-check's report of a file, for every place that shows
// it: the program on a terminal and the page beside its editors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/definition_check.h"

// "NAME: 3 pieces"
std::string pieces_line(std::string_view shown_name, size_t pieces);

// "NAME:LINE:COLUMN: error: MESSAGE", then the line quoted with a caret under
// the column (quoted and length as CheckListener gives them): three lines.
std::string diagnostic_text(std::string_view shown_name, const Diagnostic& diagnostic, std::string_view quoted,
                            size_t length);

// "no problems found", or "2 errors, 1 warning".
std::string counts_line(const CheckCounts& counts);
