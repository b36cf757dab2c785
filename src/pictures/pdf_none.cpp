// The PDF writer of a build without cairo: it says so.
#include "pictures/pdf_picture.h"

bool write_pdf(std::FILE*, const Drawing&, const PaletteColour*, int, std::string& error) {
  error = "this build of curvplot-render has no PDF writer (it was built without cairo)";
  return false;
}
