#include "definition/followed_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "definition/function_source.h"
#include "files/file_watch.h"
#include "interaction/main_loop.h"
#include "interaction/view.h"
#include "scratch_folder.h"

namespace {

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
      // No descriptor is held between redraws: what was read of it last stands.
      {"the old file, now under another name, written", [] { write_file("backup.ini", "0, 5\n4\n"); }, 3},
      {"a directory under the name", [] { std::filesystem::create_directory("plot.ini"); }, 3},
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

namespace {

// How many of the process's descriptors are open on the file at path.
int descriptors_of(const std::string& path) {
  const auto file = std::filesystem::absolute(path);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == file) ++count;
  }
  return count;
}

}  // namespace

// Between redraws no descriptor of a definition file is open, so that its
// file system can be unmounted: neither of a file the snapshot holds nor of
// one beyond the snapshot's limits of pieces (4.2 million), whose bytes it
// holds. Once their names are gone, both answer as last read.
TEST(follow_file_by_name, no_descriptor_of_a_file_between_redraws) {
  const ScratchFolder folder("unheld", ScratchFolder::ENTER);
  write_file("small.ini", "0, 5\n1\n");
  std::string big;
  big.reserve(26'000'000);
  for (int k = 0; k < 4'200'000; ++k) big += "9,9\nx\n";
  write_file("big.ini", big + "-9, 9\n2\n");
  const char* names[] = {"small.ini", "big.ini"};
  set_definition_file_names(names, 2);
  apply_default_view();
  redraw();
  EXPECT_EQ(descriptors_of("small.ini") + descriptors_of("big.ini"), 0);
  EXPECT_EQ(source_reading(0, 3).value, 1);
  EXPECT_EQ(source_reading(1, 3).value, 2);
  EXPECT_EQ(descriptors_of("small.ini") + descriptors_of("big.ini"), 0);
  std::filesystem::remove("small.ini");
  std::filesystem::remove("big.ini");
  redraw();
  EXPECT_EQ(function_value(3).value, 1);
  EXPECT_EQ(source_value(1, 3).value, 2);
  set_definition_file_name(DEFINITION_FILE_NAME);
}

// The read calls the process has made so far (/proc/self/io's syscr); -1
// where there is no such count.
long read_calls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

// The read calls that a refresh makes, beyond those of counting them.
long reads_of_refresh() {
  const long counting = read_calls();
  const long before = read_calls();
  refresh_function_source();
  const long after = read_calls();
  return after - before - (before - counting);
}

// A file the snapshot holds, whose stat shows it as it was when it was last
// opened, STAMP_SETTLED_NS or more after its last change, is not read by a
// refresh, until a change is noted or its stat changes; a file changed just
// now is read at every refresh.
TEST(follow_file_by_name, a_settled_unchanged_file_is_not_read_again) {
  if (read_calls() < 0) GTEST_SKIP() << "no count of read calls here";
  const ScratchFolder folder("settled", ScratchFolder::ENTER);
  write_file("f.ini", "0, 5\n1\n");
  set_definition_file_name("f.ini");
  reset_function_source();
  std::this_thread::sleep_for(std::chrono::nanoseconds(STAMP_SETTLED_NS) + std::chrono::milliseconds(50));
  EXPECT_GT(reads_of_refresh(), 0);
  EXPECT_EQ(function_value(3).value, 1);
  EXPECT_EQ(reads_of_refresh(), 0);
  note_function_files_changed();
  EXPECT_GT(reads_of_refresh(), 0) << "a change noted";
  EXPECT_EQ(reads_of_refresh(), 0);
  write_file("f.ini", "0, 5\n2\n");
  EXPECT_GT(reads_of_refresh(), 0) << "written in place, the same size";
  EXPECT_EQ(function_value(3).value, 2);
  EXPECT_GT(reads_of_refresh(), 0) << "changed just now";
  reset_function_source();
  set_definition_file_name(DEFINITION_FILE_NAME);
}

namespace fs = std::filesystem;

// A symbolic link put in place as ln -sfn does: made under another name and
// renamed over the old one.
void relink(const char* target, const std::string& link) {
  ASSERT_EQ(symlink(target, (link + ".new").c_str()), 0);
  fs::rename(link + ".new", link);
}

// Whether the watch reports anything, taken until it is quiet.
bool reported(FileWatch& watch) {
  bool any = false;
  while (read_watch_events(watch)) any = true;
  return any;
}

// A run of the plotter's following in a folder of its own: the function
// source and the file watch on one name, as the window has them.
class following : public testing::Test {
 public:
  void SetUp() override {
    old_dir_ = fs::current_path();
    folder_.emplace("following");
    dir_ = folder_->path.string();
  }
  void TearDown() override {
    stop_file_watch(watch_);
    reset_function_source();
    set_definition_file_name(DEFINITION_FILE_NAME);
    fs::current_path(old_dir_);
    folder_.reset();
  }
  // Starts following name as the plotter does at start: the watch follows
  // the path the function source made of the name.
  void start(const char* name) {
    set_definition_file_name(name);
    reset_function_source();
    start_file_watch(watch_, function_source_path(0));
    ASSERT_GE(watch_.fd, 0) << "inotify is not available here";
    refresh_function_source();
  }
  // What a redraw after the watch's report reads, by its value at x = 3.
  double redraw() {
    refresh_function_source();
    return function_value(3).value;
  }
  std::string at(const char* path) const { return dir_ + "/" + path; }

  std::optional<ScratchFolder> folder_;  // made afresh by each SetUp
  std::string dir_;
  FileWatch watch_{};

 private:
  fs::path old_dir_;
};

// Each row builds a tree, starts following a name in it, changes the tree
// step by step (the watch looks between steps, as the window does when the
// steps come slowly), and then the watch must have reported and the redraw
// must read the file the name leads to now; a later save of that file,
// through the name given, must be reported and read too.
TEST_F(following, the_file_the_name_leads_to_after_changes_along_its_way) {
  struct Row {
    const char* name;
    std::function<void(following&)> build;
    const char* followed;  // relative to the working folder, which is the test's folder
    std::vector<std::function<void(following&)>> steps;
    double value_at_3;  // of the file the name leads to after the steps
    const char* later;  // where the later save is written, relative to the test's folder
  } rows[] = {
      {"a folder chain made at once after start",
       [](following&) {},
       "a/b/c/d/f.ini",
       {[](following& t) {
         fs::create_directories(t.at("a/b/c/d"));
         write_file(t.at("a/b/c/d/f.ini"), "0, 5\n1\n");
       }},
       1,
       "a/b/c/d/f.ini"},
      {"a folder chain made a folder at a time",
       [](following&) {},
       "a/b/c/f.ini",
       {[](following& t) { fs::create_directory(t.at("a")); }, [](following& t) { fs::create_directory(t.at("a/b")); },
        [](following& t) { fs::create_directory(t.at("a/b/c")); },
        [](following& t) { write_file(t.at("a/b/c/f.ini"), "0, 5\n1\n"); }},
       1,
       "a/b/c/f.ini"},
      {"an ancestor two levels up renamed away and a new chain made",
       [](following& t) {
         fs::create_directories(t.at("proj/data"));
         write_file(t.at("proj/data/f.ini"), "0, 5\n1\n");
       },
       "proj/data/f.ini",
       {[](following& t) { fs::rename(t.at("proj"), t.at("proj.old")); },
        [](following& t) {
          fs::create_directories(t.at("proj/data"));
          write_file(t.at("proj/data/f.ini"), "0, 5\n2\n");
        }},
       2,
       "proj/data/f.ini"},
      {"an ancestor three levels up deleted and made again at once",
       [](following& t) {
         fs::create_directories(t.at("top/proj/data"));
         write_file(t.at("top/proj/data/f.ini"), "0, 5\n1\n");
       },
       "top/proj/data/f.ini",
       {[](following& t) {
         fs::remove_all(t.at("top"));
         fs::create_directories(t.at("top/proj/data"));
         write_file(t.at("top/proj/data/f.ini"), "0, 5\n2\n");
       }},
       2,
       "top/proj/data/f.ini"},
      {"a folder on the way replaced by a link to another",
       [](following& t) {
         fs::create_directories(t.at("proj/data"));
         fs::create_directories(t.at("other/data"));
         write_file(t.at("proj/data/f.ini"), "0, 5\n1\n");
         write_file(t.at("other/data/f.ini"), "0, 5\n2\n");
       },
       "proj/data/f.ini",
       {[](following& t) { fs::rename(t.at("proj"), t.at("proj.old")); },
        [](following& t) { fs::create_directory_symlink("other", t.at("proj")); }},
       2,
       "other/data/f.ini"},
      {"the middle link of a chain retargeted",
       [](following& t) {
         fs::create_directories(t.at("d2"));
         fs::create_directories(t.at("d3"));
         write_file(t.at("d3/f.ini"), "0, 5\n1\n");
         write_file(t.at("d3/other.ini"), "0, 5\n2\n");
         fs::create_symlink("../d3/f.ini", t.at("d2/l2"));
         fs::create_symlink("d2/l2", t.at("curvplot.ini"));
       },
       "curvplot.ini",
       {[](following& t) { relink("../d3/other.ini", t.at("d2/l2")); }},
       2,
       "d3/other.ini"},
      {"the folder of a link's target deleted and made again with the file",
       [](following& t) {
         fs::create_directories(t.at("t"));
         write_file(t.at("t/f.ini"), "0, 5\n1\n");
         fs::create_symlink("t/f.ini", t.at("curvplot.ini"));
       },
       "curvplot.ini",
       {[](following& t) { fs::remove_all(t.at("t")); },
        [](following& t) {
          fs::create_directory(t.at("t"));
          write_file(t.at("t/f.ini"), "0, 5\n2\n");
        }},
       2,
       "t/f.ini"},
      {"a hard link written in place through its other name",
       [](following& t) {
         fs::create_directories(t.at("elsewhere"));
         write_file(t.at("curvplot.ini"), "0, 5\n1\n");
         fs::create_hard_link(t.at("curvplot.ini"), t.at("elsewhere/g.ini"));
       },
       "curvplot.ini",
       {[](following& t) { write_file(t.at("elsewhere/g.ini"), "0, 5\n2\n"); }},
       2,
       "elsewhere/g.ini"},
      {"a link loop mended",
       [](following& t) {
         write_file(t.at("real.ini"), "0, 5\n2\n");
         fs::create_symlink("l2", t.at("l1"));
         fs::create_symlink("l1", t.at("l2"));
         fs::create_symlink("l1", t.at("curvplot.ini"));
       },
       "curvplot.ini",
       {[](following& t) { relink("real.ini", t.at("l2")); }},
       2,
       "real.ini"},
      {"the working folder deleted and made again with the file",
       [](following& t) {
         fs::create_directories(t.at("work"));
         write_file(t.at("work/curvplot.ini"), "0, 5\n1\n");
         fs::current_path(t.at("work"));
       },
       "curvplot.ini",
       {[](following& t) { fs::remove_all(t.at("work")); },
        [](following& t) {
          fs::create_directory(t.at("work"));
          write_file(t.at("work/curvplot.ini"), "0, 5\n2\n");
        }},
       2,
       "work/curvplot.ini"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    fs::current_path(dir_);
    row.build(*this);
    start(row.followed);
    bool any = false;
    for (const auto& step : row.steps) {
      step(*this);
      any = reported(watch_) || any;
    }
    EXPECT_TRUE(any) << "no report came";
    EXPECT_EQ(redraw(), row.value_at_3);
    write_file(at(row.later), "0, 5\n7\n");
    EXPECT_TRUE(reported(watch_)) << "the later save was not reported";
    EXPECT_EQ(redraw(), 7);
  }
}

// A folder chain made while the watch looks at what is made: whatever the
// interleaving, the file at the chain's end is reported and read once the
// making is over.
TEST_F(following, a_folder_chain_made_while_the_watch_looks) {
  fs::current_path(dir_);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string top = "r" + std::to_string(round);
    const std::string name = top + "/b/c/d/f.ini";
    start(name.c_str());
    std::thread maker([&] {
      fs::create_directories(at((top + "/b/c/d").c_str()));
      write_file(at(name.c_str()), "0, 5\n1\n");
    });
    bool any = false;
    for (int look = 0; look < 50; ++look) any = read_watch_events(watch_) || any;
    maker.join();
    any = reported(watch_) || any;
    EXPECT_TRUE(any);
    EXPECT_EQ(redraw(), 1);
    write_file(at(name.c_str()), "0, 5\n2\n");
    EXPECT_TRUE(reported(watch_));
    EXPECT_EQ(redraw(), 2);
    stop_file_watch(watch_);
  }
}

}  // namespace
