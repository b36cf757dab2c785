// The picture size a command line gives as WIDTHxHEIGHT ("1920x1080"), as
// curvplot and curvplot-render read it.
#pragma once

#include <string_view>

#include "base/view.h"

// What a --size value must be, for the usage error.
extern const char* const SIZE_RULE;

// Reads WIDTHxHEIGHT, whole decimal numbers within the sizes a picture may
// have; false, size untouched, for anything else.
bool read_picture_size(std::string_view text, PictureSize& size);
