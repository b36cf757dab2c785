// The console's reads on arbitrary bytes: the two formatted reads of the
// dialogue's answers, and the whole dialogue, which must always leave a
// usable View.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console.h"
#include "interaction/dialogue.h"
#include "interaction/view.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// A read assigns its fields in order and only finite numbers.
void check_formatted_reads(const char* data, size_t size) {
  console_use_bytes(data, size);
  double bounds[4] = {0.5, 0.5, 0.5, 0.5};
  const ScanField bound_fields[] = {
      {.real = &bounds[0]}, {.real = &bounds[1]}, {.real = &bounds[2]}, {.real = &bounds[3]}};
  const int read_bounds = console_scan("%lf, %lf, %lf, %lf", bound_fields, 4);
  require(read_bounds >= CONSOLE_END && read_bounds <= 4);
  for (int i = 0; i < 4; ++i) {
    require(std::isfinite(bounds[i]));
    if (i >= read_bounds) require(bounds[i] == 0.5);
  }
  console_drop_buffered_input();

  long long grid_on = 3;
  double spacing[2] = {0.5, 0.5};
  const ScanField grid_fields[] = {{.integer = &grid_on}, {.real = &spacing[0]}, {.real = &spacing[1]}};
  const int read_grid = console_scan("%d, %lf, %lf", grid_fields, 3);
  require(read_grid >= CONSOLE_END && read_grid <= 3);
  if (read_grid < 1) require(grid_on == 3);
  for (int i = 0; i < 2; ++i) {
    require(std::isfinite(spacing[i]));
    if (i + 1 >= read_grid) require(spacing[i] == 0.5);
  }
  const int next = console_read_char();
  require(next >= CONSOLE_END && next <= 255);
}

// Whatever the answers, the dialogue leaves bounds in order, positive grid
// spacings and a grid switch of 0 or 1.
void check_dialogue(const char* data, size_t size) {
  console_use_bytes(data, size);
  view = View{};
  run_settings_dialogue();
  require(view.MX > view.mX && view.MY > view.mY);
  require(view.GX > 0 && view.GY > 0);
  require(view.grid_on == 0 || view.grid_on == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  console_silence_output(true);
  const char* bytes = reinterpret_cast<const char*>(data);
  check_formatted_reads(bytes, size);
  check_dialogue(bytes, size);
  return 0;
}
