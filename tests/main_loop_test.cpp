#include "interaction/main_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "definition/function_source.h"
#include "interaction/headless.h"
#include "interaction/view.h"
#include "view_text.h"

namespace {

// A keyboard that plays a script of key codes, then the break key.
struct ScriptedKeys {
  std::vector<int> codes;
  size_t next = 0;
  int redraws = 0;
};

int read_scripted_key(void* context) {
  auto* keys = static_cast<ScriptedKeys*>(context);
  return keys->next < keys->codes.size() ? keys->codes[keys->next++] : KEY_BREAK;
}

void count_redraw(void* context) { ++static_cast<ScriptedKeys*>(context)->redraws; }

FunctionAnswer flat(double) { return {true, 0}; }

struct KeyLoopRun {
  int status;
  int redraws;
};

KeyLoopRun run_keys(std::vector<int> codes) {
  ScriptedKeys keys{std::move(codes)};
  const Platform platform{&keys, nullptr, read_scripted_key, nullptr, count_redraw, nullptr, nullptr, nullptr};
  const int status = run_key_loop(platform);
  return {status, keys.redraws};
}

class key_loop : public testing::Test {
 protected:
  void SetUp() override {
    set_test_function(flat);
    apply_default_view();
  }
  void TearDown() override { reset_program_state(); }
};

}  // namespace

TEST_F(key_loop, esc_ends_with_27_and_break_with_its_status) {
  EXPECT_EQ(run_keys({'a', 27, 'a'}).status, 27);
  EXPECT_EQ(view.mX, -6);  // the key after Esc is never read
  EXPECT_EQ(run_keys({}).status, BREAK_STATUS);
  EXPECT_EQ(run_keys({0}).status, BREAK_STATUS);
}

TEST_F(key_loop, upper_case_letters_act_like_lower_case) {
  run_keys({'A', 'W', 'G', 'B'});
  const View upper = view;
  apply_default_view();
  run_keys({'a', 'w', 'g', 'b'});
  EXPECT_EQ(view.mX, upper.mX);
  EXPECT_EQ(view.mY, upper.mY);
  EXPECT_EQ(view.grid_on, upper.grid_on);
  EXPECT_EQ(view.GX, upper.GX);
}

TEST_F(key_loop, second_code_of_an_extended_key_is_never_a_command) {
  // Home is 0, 71 (G); Alt+Z is 0, 44 (comma); arrows and F1 likewise.
  const KeyLoopRun run = run_keys({0, 71, 0, 44, 0, 72, 0, 80, 0, 59, 0, 'g' - 32, 27});
  EXPECT_EQ(run.redraws, 0);
  EXPECT_EQ(view.grid_on, 0);
  EXPECT_EQ(view.MX, 10);
}

TEST_F(key_loop, a_changed_file_redraws_with_the_view_unchanged) {
  const View before = view;
  const KeyLoopRun run = run_keys({KEY_FILE_CHANGED, KEY_FILE_CHANGED, 27});
  EXPECT_EQ(run.status, 27);
  EXPECT_EQ(run.redraws, 2);
  EXPECT_EQ(view_text(view), view_text(before));
}

TEST_F(key_loop, every_command_redraws_once_and_other_keys_never) {
  const KeyLoopRun run = run_keys({'q', 13, 8, 9, '1', ' ', ',', '.', 'a', 'd', 'w', 'x', 'b', 't', 'g', 'G', 27});
  EXPECT_EQ(run.status, 27);
  EXPECT_EQ(run.redraws, 10);
}
