// The daily challenge's storage, on both engines: one secret for every
// server on a database, and each day's board apart from the others.
#include <gtest/gtest.h>

#include <map>

#include "server_test_support.h"
#include "storage.h"

namespace {

class DailyStorageTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    url_ = new_database_url(GetParam());
    storage_ = open_storage(url_, 2);
  }
  // Submits a game of that day (or none) and gives it that verdict; its id.
  int64_t judged(const std::string& name, std::optional<int32_t> day, int32_t score, bool verified = true) {
    NewGame g{name, "hash-" + std::to_string(++games_), "replay", "192.0.2.1", day};
    int64_t id = storage_->submit(g, {int64_t{1} << 40, int64_t{1} << 40}).id;
    std::optional<Job> job = storage_->claim(60000);
    EXPECT_TRUE(job && job->id == id);
    EXPECT_TRUE(storage_->finish(*job, {verified, verified ? "" : "forged", score, 3, 90}));
    return id;
  }
  static std::vector<int64_t> ids(const ScorePage& page) {
    std::vector<int64_t> out;
    for (const RankedGame& r : page.entries) out.push_back(r.game.id);
    return out;
  }

  std::string url_;
  std::unique_ptr<Storage> storage_;
  int games_ = 0;
};

TEST_P(DailyStorageTest, TheFirstSecretKeptIsEveryServersSecret) {
  EXPECT_EQ(storage_->daily_secret("first"), "first");
  EXPECT_EQ(storage_->daily_secret("second"), "first");
  std::unique_ptr<Storage> another = open_storage(url_, 1);
  EXPECT_EQ(another->daily_secret("third"), "first");
}

TEST_P(DailyStorageTest, ADaysBoardHoldsOnlyThatDaysVerifiedGamesBestFirst) {
  constexpr int32_t kDay = 20000;
  int64_t low = judged("ANNA", kDay, 100);
  int64_t tie_first = judged("BEN", kDay, 500);
  int64_t tie_second = judged("ANNA", kDay, 500);
  int64_t best = judged("CARL", kDay, 900);
  judged("DORA", kDay, 5000, false);  // rejected
  judged("EVA", kDay + 1, 7000);      // the next day's
  judged("FRED", kDay - 1, 8000);     // the day before's
  judged("GUS", std::nullopt, 9000);  // no day's at all

  ScorePage all = storage_->daily_scores(kDay, 10, 0);
  EXPECT_EQ(ids(all), (std::vector<int64_t>{best, tie_first, tie_second, low}));
  EXPECT_EQ(all.total, 4);
  for (size_t i = 0; i < all.entries.size(); ++i) EXPECT_EQ(all.entries[i].rank, static_cast<int64_t>(i) + 1);
  EXPECT_EQ(all.entries[0].game.name, "CARL");
  EXPECT_EQ(all.entries[0].game.score, 900);
  EXPECT_EQ(all.entries[0].game.wave, 3);
  EXPECT_DOUBLE_EQ(all.entries[0].game.play_seconds, 90);

  ScorePage middle = storage_->daily_scores(kDay, 2, 1);
  EXPECT_EQ(ids(middle), (std::vector<int64_t>{tie_first, tie_second}));
  EXPECT_EQ(middle.entries[0].rank, 2);
  EXPECT_EQ(middle.total, 4);

  // Each name's best: ANNA's 500, not her 100.
  ScorePage best_of_names = storage_->daily_best_of_names(kDay, 10, 0);
  EXPECT_EQ(ids(best_of_names), (std::vector<int64_t>{best, tie_first, tie_second}));
  EXPECT_EQ(best_of_names.total, 3);

  ScorePage other_day = storage_->daily_scores(kDay + 1, 10, 0);
  EXPECT_EQ(other_day.total, 1);
  EXPECT_EQ(other_day.entries.at(0).game.name, "EVA");
  EXPECT_EQ(storage_->daily_scores(kDay + 2, 10, 0).total, 0);
  // Every game, of a day or not, is on the main board.
  EXPECT_EQ(storage_->scores(10, 0).total, 7);
}

// Every server on the database learns each day's new games, whoever's
// worker gave the verdict.
TEST_P(DailyStorageTest, ADaysBoardShowsEachVerdictWhicheverServerGaveIt) {
  std::unique_ptr<Storage> other = open_storage(url_, 1);
  judged("ANNA", 30, 100);
  EXPECT_EQ(other->daily_scores(30, 10, 0).total, 1);
  judged("BEN", 30, 200);
  judged("CARL", 31, 300);
  ScorePage day = other->daily_scores(30, 10, 0);
  EXPECT_EQ(day.total, 2);
  ASSERT_EQ(day.entries.size(), 2u);
  EXPECT_EQ(day.entries[0].game.name, "BEN");
  EXPECT_EQ(other->daily_scores(31, 10, 0).total, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DailyStorageTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
