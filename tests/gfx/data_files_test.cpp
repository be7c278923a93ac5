// Where the data files are looked for, and what a missing or unreadable one
// gets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gfx/data_file_fixtures.h"
#include "gfx/data_files.h"

// Each case expects the complete list in order, so a directory listed twice or out of place fails
// just as a missing one does. /usr/local/bin joined with ../share/zentharax gives
// /usr/local/share/zentharax, which is also the configured directory, so it appears once. Where
// the relative path goes through share/games, the plain share directory under the same prefix
// comes just before it: /opt/zx/share/zentharax, then /opt/zx/share/games/zentharax.
TEST(DataFileSearch, WorkingDirectoryThenBesideTheProgramThenWhereItWasInstalledTo) {
  struct Case {
    const char* what;
    // In order: the executable's directory, the data directory relative to it, and the absolute
    // data directory. Without the first, the second has nothing to be resolved against and drops
    // out too.
    DataPlaces places;
    std::vector<std::string> dirs;
  };
  const Case cases[] = {
      {"installed to a prefix, then moved",
       {"/home/p/zx/bin", "../share/zentharax", "/usr/local/share/zentharax"},
       {".", "/home/p/zx/bin", "/home/p/zx/share/zentharax", "/usr/local/share/zentharax"}},
      {"installed where it was configured for",
       {"/usr/local/bin", "../share/zentharax", "/usr/local/share/zentharax"},
       {".", "/usr/local/bin", "/usr/local/share/zentharax"}},
      {"the games directories",
       {"/usr/games", "../share/games/zentharax", "/usr/share/games/zentharax"},
       {".", "/usr/games", "/usr/share/zentharax", "/usr/share/games/zentharax"}},
      {"the games directories under another prefix",
       {"/opt/zx/games", "../share/games/zentharax", "/usr/share/games/zentharax"},
       {".", "/opt/zx/games", "/opt/zx/share/zentharax", "/opt/zx/share/games/zentharax",
        "/usr/share/games/zentharax"}},
      {"no executable's directory known",
       {"", "../share/zentharax", "/usr/local/share/zentharax"},
       {".", "/usr/local/share/zentharax"}},
      {"data only beside the executable", {"/home/p/zx", "", ""}, {".", "/home/p/zx"}},
  };
  for (const auto& c : cases) EXPECT_EQ(data_search_dirs(c.places), c.dirs) << c.what;
}

TEST(DataFileSearch, TheFirstDirectoryThatHasTheFileWins) {
  ScratchDir first, second, third;
  second.write("des.txt", "second");
  third.write("des.txt", "third");
  // The first directory exists but lacks the file, so it must be passed over; the third holds a
  // copy too, which shows that the search stops at the first hit.
  std::vector<std::string> dirs{first.path().string(), second.path().string(), third.path().string()};
  EXPECT_EQ(find_data_file("des.txt", dirs), (second.path() / "des.txt").string());
  EXPECT_EQ(read_or_fail("des.txt", dirs).text, "second");
  EXPECT_EQ(find_data_file("charset.txt", dirs), "");
}

TEST(DataFileSearch, TheWorkingDirectoryGivesTheBareName) {
  ScratchDir dir;
  dir.write("charset.txt", "here");
  InDirectory here(dir.path());
  // The "." entry resolves against the process's working directory, hence the move into the
  // scratch directory first. The path comes back without a leading "./", and messages name the
  // file that way.
  DataFile file = read_or_fail("charset.txt", {".", "/nonexistent"});
  EXPECT_EQ(file.path, "charset.txt");
  EXPECT_EQ(file.text, "here");
}

TEST(DataFileSearch, AMissingFileNamesEveryPlaceLookedIn) {
  ScratchDir dir;
  InDirectory here(dir.path());
  EXPECT_EQ(read_failure("des.txt", {".", "/opt/a", "/opt/b"}),
            "des.txt: not found in the working directory, /opt/a or /opt/b");
}

// Whatever stands under the name, the first one found is the one read: a
// bad one stops the program with why, in one line, and is never passed over
// for the good one further on; nothing blocks or reads without end.
TEST(DataFileSearch, AnythingButARegularFileOfAtMost1MBIsRefusedRatherThanFallenBackFrom) {
  struct Bad {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string why;
  };
  // Links are judged by what they lead to, so the one to /dev/zero is reported as a character
  // device. The loop is a link whose target is its own file name. The size case is 1048576 + 1
  // bytes.
  const Bad cases[] = {
      {"a directory", [](const auto& p) { std::filesystem::create_directory(p); }, "a directory, not a regular file"},
      {"a FIFO", [](const auto& p) { mkfifo(p.c_str(), 0600); }, "a FIFO, not a regular file"},
      {"/dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "a character device, not a regular file"},
      {"/dev/urandom", [](const auto& p) { std::filesystem::create_symlink("/dev/urandom", p); },
       "a character device, not a regular file"},
      {"a symlink loop", [](const auto& p) { std::filesystem::create_symlink(p.filename(), p); }, "a symlink loop"},
      {"a dangling symlink", [](const auto& p) { std::filesystem::create_symlink("gone.txt", p); },
       "a symlink to 'gone.txt', which does not exist"},
      {"one byte over 1 MB", [](const auto& p) { std::ofstream(p) << std::string((1 << 20) + 1, '\n'); },
       "larger than 1 MB (1048577 bytes)"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.name);
    ScratchDir dir, fallback;
    bad.make(dir.path() / "des.txt");
    // A reader that skipped the bad entry would find this copy and succeed, so the expected
    // failure also proves that there was no fallback.
    fallback.write("des.txt", "good");
    std::string path = (dir.path() / "des.txt").string();
    EXPECT_EQ(read_failure("des.txt", {dir.path().string(), fallback.path().string()}),
              path + ": cannot be read: " + bad.why);
  }
}

// Exactly 1 MB is still a data file.
TEST(DataFileSearch, AFileOfExactly1MBIsRead) {
  ScratchDir dir;
  // 1 << 20 is 1048576 bytes; with the refused 1048577 above, this pins the limit as inclusive.
  dir.write("des.txt", std::string(1 << 20, '\n'));
  EXPECT_EQ(read_or_fail("des.txt", {dir.path().string()}).text.size(), size_t{1} << 20);
}
