// What a live game's player posts, read: its key and lines, and the header
// given the game's score at the end.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "live_posting.h"

namespace {

// Feeds small bodies, headers and repeated calls to the live posting helpers and checks what comes
// back. Bodies go through read_posted_lines, which splits off the key and gives each further line
// its text, its reach and whether it is final. The header and key helpers are checked on their
// own, and the tests share no state.
TEST(LivePosting, ReadsTheKeyAndWhatEachLineTells) {
  struct Case {
    std::string body;
    std::string key;
    std::vector<std::string> texts;
    std::vector<std::optional<int32_t>> reach;
    bool final;  // the last line is the final line
    bool fault;
  };
  // A key alone needs no newline, but a line after it does: "k\nheader" is a fault. So are a tab
  // or 0x7f within a line, a line after the final one, and a line one byte over kMaxLiveLineBytes.
  const std::vector<Case> cases = {
      {"", "", {}, {}, false, false},
      {"k", "k", {}, {}, false, false},
      {"k\n", "k", {}, {}, false, false},
      {"k\nheader\n12 28 down\n", "k", {"header", "12 28 down"}, {std::nullopt, std::nullopt}, false, false},
      {"k\nflush 60 clock 1000\nflush 75\n", "k", {"flush 60 clock 1000", "flush 75"}, {60, 75}, false, false},
      {"k\nfinal 90 state 1 frame 2 starts 3\n", "k", {"final 90 state 1 frame 2 starts 3"}, {90}, true, false},
      {"k\nflush x\nflush\n", "k", {"flush x", "flush"}, {std::nullopt, std::nullopt}, false, false},
      {"k\n\n", "k", {""}, {std::nullopt}, false, false},
      {"k\nheader", "k", {}, {}, false, true},
      {"k\nhea\tder\n", "k", {}, {}, false, true},
      {"k\nhe\x7f\n", "k", {}, {}, false, true},
      {"k\nfinal 9\nflush 10\n", "k", {}, {}, false, true},
      {"k\n" + std::string(kMaxLiveLineBytes, 'a') + "\n",
       "k",
       {std::string(kMaxLiveLineBytes, 'a')},
       {std::nullopt},
       false,
       false},
      {"k\n" + std::string(kMaxLiveLineBytes + 1, 'a') + "\n", "k", {}, {}, false, true},
  };
  for (const Case& c : cases) {
    PostedLines posted = read_posted_lines(c.body);
    EXPECT_EQ(!posted.fault.empty(), c.fault) << c.body << ": " << posted.fault;
    // After a fault only the fault itself is checked; the key and lines are left unspecified.
    if (c.fault) continue;
    EXPECT_EQ(posted.key, c.key) << c.body;
    ASSERT_EQ(posted.lines.size(), c.texts.size()) << c.body;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(posted.lines[i].text, c.texts[i]) << c.body;
      EXPECT_EQ(posted.lines[i].reach, c.reach[i]) << c.body;
      EXPECT_EQ(posted.lines[i].final, c.final && i + 1 == c.texts.size()) << c.body;
    }
  }
}

TEST(LivePosting, TheHeaderIsGivenTheScoreInItsScoreField) {
  const std::string v = "zentharax-replay 4 version=0.2.0";
  // The field must be exactly " score=0", ended by a space or the header's end. "score=0x" is
  // passed over for the real field after it, while "score=05", "score=120" and "highscore=0" give
  // no header.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {v + " score=0 start=5", v + " score=8350 start=5"},
      {v + " score=0", v + " score=8350"},
      {v + " score=05 start=5", std::nullopt},
      {v + " highscore=0 start=5", std::nullopt},
      {v + " score=0x score=0 start=5", v + " score=0x score=8350 start=5"},
      {v + " score=120 start=5", std::nullopt},
      {v, std::nullopt},
  };
  for (const auto& [header, scored] : cases) EXPECT_EQ(header_with_score(header, 8350), scored) << header;
}

TEST(LivePosting, KeysAreNewHexEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 100; ++i) {
    std::string key = make_live_key();
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 100u);
}

}  // namespace
