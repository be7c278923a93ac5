// Where the data files are looked for, and what a missing or unreadable one
// gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gfx/data_file_fixtures.h"
#include "gfx/data_files.h"

TEST(DataFileSearch, WorkingDirectoryThenBesideTheProgramThenInstalled) {
  auto dirs = data_search_dirs();
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], ".");
  EXPECT_EQ(dirs[1], std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
  EXPECT_EQ(dirs[2], ZX_DATA_DIR);
}

TEST(DataFileSearch, TheFirstDirectoryThatHasTheFileWins) {
  ScratchDir first, second, third;
  second.write("des.txt", "second");
  third.write("des.txt", "third");
  std::vector<std::string> dirs{first.path().string(), second.path().string(), third.path().string()};
  EXPECT_EQ(find_data_file("des.txt", dirs), (second.path() / "des.txt").string());
  EXPECT_EQ(read_data_file("des.txt", dirs).text, "second");
  EXPECT_EQ(find_data_file("charset.txt", dirs), "");
}

TEST(DataFileSearch, TheWorkingDirectoryGivesTheBareName) {
  ScratchDir dir;
  dir.write("charset.txt", "here");
  InDirectory here(dir.path());
  DataFile file = read_data_file("charset.txt", {".", "/nonexistent"});
  EXPECT_EQ(file.path, "charset.txt");
  EXPECT_EQ(file.text, "here");
}

TEST(DataFileSearchDeathTest, AMissingFileNamesEveryPlaceLookedIn) {
  ScratchDir dir;
  InDirectory here(dir.path());
  EXPECT_EXIT(read_data_file("des.txt", {".", "/opt/a", "/opt/b"}), testing::ExitedWithCode(1),
              "^des\\.txt: not found in the working directory, /opt/a or /opt/b\n$");
}

TEST(DataFileSearchDeathTest, AnUnreadableFileStopsRatherThanFallingBack) {
  ScratchDir dir, fallback;
  std::filesystem::create_directory(dir.path() / "des.txt");
  fallback.write("des.txt", "good");
  std::string path = (dir.path() / "des.txt").string();
  EXPECT_EXIT(read_data_file("des.txt", {dir.path().string(), fallback.path().string()}),
              testing::ExitedWithCode(1), "^" + path + ": cannot be read: Is a directory\n$");
}
