/*
 * Makes real changes in a scratch folder and checks after each one whether the watch reports it. A
 * test prepares files or links, starts the watch on one name and hands a table of rows to
 * expect_reports, which applies them in order. The rows share one folder and one watch, so each
 * starts from what the earlier rows left behind and their order matters.
 */
#include "files/file_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "scratch_folder.h"

namespace {

class file_watch : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(dir + "/targets"); }
  void TearDown() override { stop_file_watch(watch); }
  // Applies each row's change and checks whether the watch reports it.
  struct Row {
    const char* name;
    std::function<void()> change;
    bool reported;
  };
  void expect_reports(const std::vector<Row>& rows) {
    // A failed ASSERT returns from this method alone: no row runs, but the calling test carries on
    // after the call.
    ASSERT_GE(watch.fd, 0) << "inotify is not available here";
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // inotify queues its events before the file operation returns, so the read below needs no
      // wait.
      row.change();
      EXPECT_EQ(read_watch_events(watch), row.reported);
      // The first read must have taken everything queued: twenty writes give true once, then
      // false. This also keeps one row's events from counting for the next.
      EXPECT_FALSE(read_watch_events(watch)) << "a burst must be reported once";
    }
  }
  ScratchFolder scratch{"watch"};
  // Initialized from scratch, so it must stay declared after it.
  std::string dir = scratch.path.string();
  FileWatch watch{};
};

TEST_F(file_watch, reports_saves_of_the_name_and_nothing_else) {
  const std::string name = dir + "/plot.ini";
  start_file_watch(watch, name.c_str());
  expect_reports({
      {"nothing happened", [] {}, false},
      {"created", [&] { write_file(name, "1\n"); }, true},
      {"another name in the folder", [&] { write_file(dir + "/other.ini", "2\n"); }, false},
      {"a burst of writes in place",
       [&] {
         for (int i = 0; i < 20; ++i) write_file(name, "3\n");
       },
       true},
      {"renamed over",
       [&] {
         // Written under a name that isn't watched, so the report has to come from the rename,
         // which puts a different file under the name.
         write_file(name + ".new", "4\n");
         std::rename((name + ".new").c_str(), name.c_str());
       },
       true},
      {"renamed away", [&] { std::rename(name.c_str(), (dir + "/backup.ini").c_str()); }, true},
      {"the backup written", [&] { write_file(dir + "/backup.ini", "5\n"); }, false},
      {"a file of another folder under the same name", [&] { write_file(dir + "/targets/plot.ini", "6\n"); }, false},
  });
}

TEST_F(file_watch, a_symbolic_links_target_is_watched_in_its_own_folder) {
  const std::string link = dir + "/link.ini", target = dir + "/targets/real.ini";
  write_file(target, "1\n");
  // A relative target is resolved from the link's own folder, not from the working directory, so
  // this leads to dir + "/targets/real.ini".
  ASSERT_EQ(symlink("targets/real.ini", link.c_str()), 0);
  start_file_watch(watch, link.c_str());
  expect_reports({
      {"the target written in place", [&] { write_file(target, "2\n"); }, true},
      {"another file beside the target", [&] { write_file(dir + "/targets/other.ini", "3\n"); }, false},
      {"the link pointed elsewhere",
       [&] {
         // symlink fails on a name that exists, so the old link goes first; both changes must
         // arrive as one report.
         std::filesystem::remove(link);
         ASSERT_EQ(symlink("targets/other.ini", link.c_str()), 0);
       },
       true},
      {"the new target written", [&] { write_file(dir + "/targets/other.ini", "4\n"); }, true},
      {"the old target written", [&] { write_file(target, "5\n"); }, false},
  });
}

TEST_F(file_watch, a_dangling_links_target_is_seen_when_created) {
  const std::string link = dir + "/link.ini";
  // symlink doesn't need its target to exist; the targets folder is already there from SetUp.
  ASSERT_EQ(symlink("targets/later.ini", link.c_str()), 0);
  start_file_watch(watch, link.c_str());
  expect_reports({{"the target created", [&] { write_file(dir + "/targets/later.ini", "1\n"); }, true}});
}

TEST_F(file_watch, a_folder_deleted_or_not_yet_made_is_watched_for_its_return) {
  const std::string folder = dir + "/defs", name = folder + "/plot.ini";
  // Folder and file are both made before the watch looks again, so the file may exist before its
  // new folder can be watched.
  const auto make_file = [&] {
    std::filesystem::create_directories(folder);
    write_file(name, "1\n");
  };
  start_file_watch(watch, name.c_str());
  expect_reports({
      {"the folder and the file created", make_file, true},
      {"the file written", [&] { write_file(name, "2\n"); }, true},
      {"the folder deleted", [&] { std::filesystem::remove_all(folder); }, true},
      {"the folder and the file made again", make_file, true},
      {"the new file written", [&] { write_file(name, "3\n"); }, true},
      {"the folder renamed away", [&] { std::filesystem::rename(folder, dir + "/old"); }, true},
      {"the renamed folder's file written", [&] { write_file(dir + "/old/plot.ini", "4\n"); }, false},
      {"a new folder under the name", make_file, true},
      {"its file written", [&] { write_file(name, "5\n"); }, true},
  });
}

// The plotter keeps the file it reads open, and an open file keeps its
// deleted folder alive: the folder's own watch then hears nothing of the
// deletion, so the folder's entry is watched in the folder above it.
TEST_F(file_watch, a_folder_deleted_while_its_file_is_open_is_followed_to_its_successor) {
  const std::string folder = dir + "/defs", name = folder + "/plot.ini";
  std::filesystem::create_directories(folder);
  write_file(name, "1\n");
  std::FILE* held = std::fopen(name.c_str(), "r");
  ASSERT_NE(held, nullptr);
  start_file_watch(watch, name.c_str());
  expect_reports({
      {"the folder deleted", [&] { std::filesystem::remove_all(folder); }, true},
      {"the folder and the file made again",
       [&] {
         // This is a new folder under the old path; the deleted one lives on through held.
         std::filesystem::create_directories(folder);
         write_file(name, "2\n");
       },
       true},
      {"the new file written", [&] { write_file(name, "3\n"); }, true},
      {"another name in the folder above", [&] { write_file(dir + "/other.ini", "4\n"); }, false},
  });
  // Closed only after the last row, since closing it earlier would let the deleted folder go and
  // lose the case under test.
  std::fclose(held);
}

}  // namespace
