// Outside text (a name, an argument, a reason) as a message shows it: each
// control character in caret notation (^[ for Esc, ^J for a line feed, ^? for
// Delete), so that no message moves the terminal's cursor or changes its state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string shown_text(std::string_view text);

// The same into out[size], cut short (at a whole character) where it does not
// fit; allocates nothing, for a message written where memory cannot be had.
void write_shown_text(std::string_view text, char* out, size_t size);
