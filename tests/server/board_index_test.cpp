// The board's order in memory against the same games sorted plainly: every
// place and every page, with many ties, however the games come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "board_index.h"

namespace {

TEST(BoardIndex, EveryPlaceAndPageIsTheSortedOrders) {
  struct Plan {
    const char* what;
    std::vector<size_t> batches;  // the games added at once, in turn
  } plans[] = {
      {"one at a time", std::vector<size_t>(6000, 1)},
      {"all at once, then one at a time",
       [] {
         std::vector<size_t> b{5000};
         b.resize(3001, 1);
         return b;
       }()},
      {"batches of every size", {1, 2, 700, 3, 4096, 1, 1, 2500, 9}},
  };
  for (const Plan& plan : plans) {
    std::mt19937 random(7);
    std::vector<BoardKey> all;
    BoardIndex index;
    int64_t id = 0;
    for (size_t count : plan.batches) {
      std::vector<BoardKey> batch;
      for (size_t i = 0; i < count; ++i) {
        // Few scores and few dates: ties on both, told apart by the id.
        batch.push_back({static_cast<int32_t>(random() % 40) * 50, static_cast<int64_t>(random() % 30), ++id});
      }
      index.add(batch);
      all.insert(all.end(), batch.begin(), batch.end());
    }
    std::sort(all.begin(), all.end(), goes_before);
    ASSERT_EQ(index.size(), static_cast<int64_t>(all.size())) << plan.what;
    for (size_t place = 0; place < all.size(); ++place) {
      ASSERT_EQ(index.place(all[place]), static_cast<int64_t>(place)) << plan.what << " at " << place;
    }
    for (int64_t offset : {int64_t{0}, int64_t{1}, int64_t{1023}, int64_t{2048}, index.size() - 5, index.size()}) {
      std::vector<int64_t> expected;
      for (size_t i = static_cast<size_t>(offset); i < all.size() && expected.size() < 100; ++i) {
        expected.push_back(all[i].id);
      }
      EXPECT_EQ(index.ids(offset, 100), expected) << plan.what << " from " << offset;
    }
    EXPECT_FALSE(index.place({0, 0, id + 1})) << "a game not held has no place";
  }
}

}  // namespace
