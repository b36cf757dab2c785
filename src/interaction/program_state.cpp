/*
 * Puts shared state back in one call; the view's bounds and scales stay zero until
 * apply_default_view fills them from the size set here.
 */
#include "interaction/program_state.h"

#include "base/display.h"
#include "console/console.h"
#include "definition/function_source.h"
#include "interaction/view.h"
#include "plot/labels.h"
#include "plot/markers.h"

void reset_program_state(PictureSize size) {
  view = View{};
  // The size goes in after the wipe, which would zero it.
  view.width = size.width;
  view.height = size.height;
  size_display(display, size);
  mark_raster_written(display);
  clear_screen(display);
  reset_labels();
  reset_markers();
  set_test_function(nullptr);
  reset_function_source();
  console_use_input(nullptr, nullptr);
  console_use_text(nullptr);
  console_silence_output(false);
}
