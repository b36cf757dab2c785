#include "definition/followed_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "definition/function_source.h"
#include "scratch_folder.h"

namespace {

constexpr FileIdentity NONE = {false, 0, 0};
constexpr FileIdentity A = {true, 1, 10};
constexpr FileIdentity B = {true, 1, 11};
constexpr FileIdentity A_ON_OTHER_DEVICE = {true, 2, 10};

TEST(follow_step, decision_for_each_pair_of_states) {
  struct Row {
    const char* name;
    FileIdentity open, named;
    FollowStep step;
  } rows[] = {
      {"never there", NONE, NONE, FollowStep::USE_NO_FILE},
      {"a file where there was none", NONE, A, FollowStep::OPEN_NAMED},
      {"same file", A, A, FollowStep::KEEP_OPEN},
      {"another file under the name", A, B, FollowStep::OPEN_NAMED},
      {"same inode on another device", A, A_ON_OTHER_DEVICE, FollowStep::OPEN_NAMED},
      {"name gone, or no regular file", A, NONE, FollowStep::KEEP_OPEN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(follow_step(row.open, row.named), row.step);
  }
}

// The file system changes in turn under the followed name; after each change
// a redraw's refresh must read the file the row names, told apart by the value
// its one piece gives at x = 3 (the parabola gives 9).
TEST(follow_file_by_name, which_file_each_redraw_reads) {
  const ScratchFolder folder("follow", ScratchFolder::ENTER);
  set_definition_file_name("plot.ini");
  reset_function_source();
  struct Row {
    const char* name;
    std::function<void()> change;
    double value_at_3;
  } rows[] = {
      {"never there", [] {}, 9},
      {"created", [] { write_file("plot.ini", "0, 5\n1\n"); }, 1},
      {"same file, written in place", [] { write_file("plot.ini", "0, 5\n2\n"); }, 2},
      {"another file renamed over the name",
       [] {
         write_file("new.ini", "0, 5\n3\n");
         std::rename("new.ini", "plot.ini");
       },
       3},
      {"name gone: renamed away", [] { std::rename("plot.ini", "backup.ini"); }, 3},
      {"the old file, now under another name, written", [] { write_file("backup.ini", "0, 5\n4\n"); }, 4},
      {"a directory under the name", [] { std::filesystem::create_directory("plot.ini"); }, 4},
      {"name back as a regular file",
       [] {
         std::filesystem::remove("plot.ini");
         write_file("plot.ini", "0, 5\n5\n");
       },
       5},
      {"deleted", [] { std::filesystem::remove("plot.ini"); }, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.change();
    refresh_function_source();
    EXPECT_EQ(function_value(3).value, row.value_at_3);
  }
  reset_function_source();
  set_definition_file_name(DEFINITION_FILE_NAME);
}

}  // namespace
