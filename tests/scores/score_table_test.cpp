// The score table: where a game ranks, what drops out, and the file's text
// read back, with every kind of damage named by its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scores/score_table.h"

namespace {

// Checks the score table through its public calls on hand-built entries: where insert_entry places
// a game and what it returns as dropped, where rank_of puts a score, and how table_text,
// parse_table and table_listing turn entries into text and back. The small builders here make
// entries and whole tables, and scores_of reduces a table to its scores, so that one comparison
// checks order and length together. Each test builds its own tables, so the tests share no state
// and can run in any order.
ScoreEntry entry(int32_t score, const std::string& name) {
  return {score, 2, "2026-12-24T11:50:00", 95, name + ".replay"};
}

std::vector<int32_t> scores_of(const std::vector<ScoreEntry>& table) {
  std::vector<int32_t> scores;
  scores.reserve(table.size());
  for (const ScoreEntry& e : table) scores.push_back(e.score);
  return scores;
}

// Builds a table of kTableEntries games, best first, in steps of 1000. From 10000 the scores run
// 10000, 9000 and so on to 1000, with replays g0.replay to g9.replay. The differing names matter
// because parse_table refuses two entries with the same replay.
std::vector<ScoreEntry> ten_from(int32_t top) {
  std::vector<ScoreEntry> table;
  table.reserve(kTableEntries);
  for (int i = 0; i < kTableEntries; ++i) {
    std::string replay = "g";  // appended, as GCC 12 warns wrongly of "g" + ...
    replay += std::to_string(i);
    table.push_back(entry(top - 1000 * i, replay));
  }
  return table;
}

}  // namespace

TEST(ScoreTable, EachGameTakesItsPlace) {
  // after holds the scores left in the table, best first; dropped holds the scores insert_entry
  // returns.
  struct Case {
    const char* name;
    std::vector<ScoreEntry> table;
    int32_t score;
    std::vector<int32_t> after;
    std::vector<int32_t> dropped;
  };
  // A new game that finds no place is not reported as dropped: 500 against a tenth of 1000 leaves
  // the table as it was and returns nothing. Only 9500, which takes second place, pushes the 1000
  // out.
  const Case cases[] = {
      {"the first", {}, 150, {150}, {}},
      {"above", {entry(100, "a")}, 150, {150, 100}, {}},
      {"below", {entry(100, "a")}, 50, {100, 50}, {}},
      {"the middle", {entry(300, "a"), entry(100, "b")}, 200, {300, 200, 100}, {}},
      {"into a full table: the tenth drops out",
       ten_from(10000),
       9500,
       {10000, 9500, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000},
       {1000}},
      {"the eleventh best is not kept",
       ten_from(10000),
       500,
       {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000},
       {}},
      {"a tie with the tenth is not kept",
       ten_from(10000),
       1000,
       {10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // insert_entry changes the table it is given, so it works on a copy of the const case.
    std::vector<ScoreEntry> table = c.table;
    std::vector<ScoreEntry> dropped = insert_entry(table, entry(c.score, "new"));
    EXPECT_EQ(scores_of(table), c.after);
    EXPECT_EQ(scores_of(dropped), c.dropped);
  }
}

// With equal scores only the replay names tell the entries apart, so the order is checked by name.
TEST(ScoreTable, ATieKeepsTheEarlierEntryFirst) {
  std::vector<ScoreEntry> table = {entry(500, "first"), entry(300, "low")};
  insert_entry(table, entry(500, "second"));
  insert_entry(table, entry(500, "third"));
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].replay, "first.replay");
  EXPECT_EQ(table[1].replay, "second.replay");
  EXPECT_EQ(table[2].replay, "third.replay");
  EXPECT_EQ(table[3].replay, "low.replay");
  // rank_of counts from 0 and places a score behind its equals: 500 comes after the three 500s, at
  // 3, while 501 beats them all, at 0.
  EXPECT_EQ(rank_of(table, 500), 3u);
  EXPECT_EQ(rank_of(table, 501), 0u);
}

TEST(ScoreTable, TheTextReadsBackAsWritten) {
  std::vector<ScoreEntry> table = ten_from(99999);
  table[3].date = "2027-01-02T03:04:05";
  table[3].play_seconds = 3725;
  table[3].wave = 14;
  table[4].daily = "2027-01-04";
  // The largest seed that fits in 32 unsigned bits; one more is refused in the damage cases below.
  table[5].daily = "4294967295";
  std::string text = table_text(table);
  EXPECT_NE(text.find(" g4.replay daily=2027-01-04\n"), std::string::npos) << text;
  // The header line is 19 characters with its newline, so the search from 19 finds the end of the
  // first entry, and the + 1 keeps that newline.
  EXPECT_EQ(text.substr(0, text.find('\n', 19) + 1),
            "zentharax-scores 1\nentry 99999 2 2026-12-24T11:50:00 95 g0.replay\n");
  std::vector<ScoreEntry> read;
  // parse_table returns an error or nothing, so a false result means the text was read.
  ASSERT_FALSE(parse_table(text, read));
  EXPECT_EQ(read, table);
  std::vector<ScoreEntry> empty;
  // A table without entries still has text that reads back, unlike the empty string, which is an
  // error.
  ASSERT_FALSE(parse_table(table_text({}), empty));
  EXPECT_TRUE(empty.empty());
}

TEST(ScoreTable, EachDamageNamesItsLine) {
  const std::string head = "zentharax-scores 1\n";
  const std::string good = "entry 500 2 2026-12-24T11:50:00 95 a.replay\n";
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* what;
  };
  std::string eleven = head;
  for (int i = 0; i < 11; ++i) eleven += "entry 500 2 2026-12-24T11:50:00 95 g" + std::to_string(i) + ".replay\n";
  // Lines count from 1, the header included. Each text has one fault, so the expected message
  // can't come from another check. For example, 2027-1-045 is ten characters long like a real day,
  // but its dashes are misplaced.
  const Case cases[] = {
      {"empty", "", 1, "empty"},
      {"another file", "hello\n", 1, "not a zentharax score table"},
      {"another format", "zentharax-scores 2\n", 1, "not a zentharax score table"},
      {"cut short", head + good.substr(0, 20), 2, "cut short"},
      {"a missing field", head + "entry 500 2 2026-12-24T11:50:00 a.replay\n", 2, "expected: entry SCORE"},
      {"a word for a score", head + "entry lots 2 2026-12-24T11:50:00 95 a.replay\n", 2, "not a score"},
      {"a negative score", head + "entry -5 2 2026-12-24T11:50:00 95 a.replay\n", 2, "not a score"},
      {"a score past 32 bits", head + "entry 2147483648 2 2026-12-24T11:50:00 95 a.replay\n", 2, "not a score"},
      {"wave 0", head + "entry 500 0 2026-12-24T11:50:00 95 a.replay\n", 2, "not a wave"},
      {"a date without its time", head + "entry 500 2 2026-12-24 95 a.replay\n", 2, "not a date"},
      {"a play time below 0", head + "entry 500 2 2026-12-24T11:50:00 -1 a.replay\n", 2, "not a play time"},
      {"a path for a replay", head + "entry 500 2 2026-12-24T11:50:00 95 ../../etc/passwd\n", 2,
       "not a replay file name"},
      {"an absolute path", head + "entry 500 2 2026-12-24T11:50:00 95 /tmp/a.replay\n", 2, "not a replay file name"},
      {"a hidden name", head + "entry 500 2 2026-12-24T11:50:00 95 ..replay\n", 2, "not a replay file name"},
      {"two entries, one replay", head + good + good, 3, "a second entry for the replay"},
      {"out of order", head + good + "entry 600 2 2026-12-24T11:50:00 95 b.replay\n", 3, "out of order"},
      {"eleven entries", eleven, 12, "more than 10 entries"},
      {"a blank line", head + "\n", 2, "expected: entry SCORE"},
      {"a field past the mark", head + "entry 500 2 2026-12-24T11:50:00 95 a.replay daily=7 x\n", 2,
       "expected: entry SCORE"},
      {"a mark without its name", head + "entry 500 2 2026-12-24T11:50:00 95 a.replay 2027-01-04\n", 2,
       "not a daily challenge's mark"},
      {"a seed past 32 bits", head + "entry 500 2 2026-12-24T11:50:00 95 a.replay daily=4294967296\n", 2,
       "not a daily challenge's mark"},
      {"a day of other digits", head + "entry 500 2 2026-12-24T11:50:00 95 a.replay daily=2027-1-045\n", 2,
       "not a daily challenge's mark"},
      {"an empty mark", head + "entry 500 2 2026-12-24T11:50:00 95 a.replay daily=\n", 2,
       "not a daily challenge's mark"},
      {"a path in the mark", head + "entry 500 2 2026-12-24T11:50:00 95 a.replay daily=../x\n", 2,
       "not a daily challenge's mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table starts with an entry so that the last check proves a failed read empties it.
    std::vector<ScoreEntry> table = {entry(1, "left")};
    auto error = parse_table(c.text, table);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, c.line);
    // rfind from position 0 can match only at the start, so the message must begin with the
    // expected words and may go on with details.
    EXPECT_EQ(error->what.rfind(c.what, 0), 0u) << error->what;
    EXPECT_TRUE(table.empty());
  }
}

// The table's fields are cut as every file of the game's is: a run of
// spaces is one separator, as in a table edited by hand.
TEST(ScoreTable, ExtraSpacesBetweenFieldsReadAsOne) {
  std::vector<ScoreEntry> table;
  auto error = parse_table("zentharax-scores 1\n  entry 500  2 2026-12-24T11:50:00   95 a.replay \n", table);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  EXPECT_EQ(table, (std::vector<ScoreEntry>{{500, 2, "2026-12-24T11:50:00", 95, "a.replay"}}));
}

TEST(ScoreTable, TheListingShowsRankScoreWaveDateAndPlayTime) {
  // The play times cover the carries: 3725 seconds is 1:02:05, 59 stays below a minute and 61
  // passes it. The marks cover both kinds: a day is listed as it stands, a number as a seed.
  std::vector<ScoreEntry> table = {{12345, 3, "2026-12-24T11:50:07", 3725, "a.replay"},
                                   {900, 1, "2026-12-23T09:05:00", 59, "b.replay", "2026-12-23"},
                                   {800, 1, "2026-12-23T09:07:00", 61, "c.replay", "123"}};
  // Ranks are listed from 1, though rank_of counts from 0, and scores are padded with zeros to six
  // digits.
  EXPECT_EQ(table_listing(table),
            "rank   score  wave  date                 time\n"
            "   1  012345     3  2026-12-24 11:50:07  1:02:05\n"
            "   2  000900     1  2026-12-23 09:05:00  0:00:59  daily 2026-12-23\n"
            "   3  000800     1  2026-12-23 09:07:00  0:01:01  daily seed 123\n");
}
