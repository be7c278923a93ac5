// The board's order held in memory: every verified game's key (score, best
// first; then the earlier; then the lower id), so that any page and any
// game's rank cost the same at a million games as at ten. The database
// still holds the games; this holds only their places, 24 bytes each.
//
// Verified games never change or go, and each is numbered in the order its
// verdict was committed: a server learns of new ones by asking for those
// numbered past the last it has, whoever gave them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct BoardKey {
  int32_t score = 0;
  int64_t submitted_ms = 0;
  int64_t id = 0;
};

// Does a go before b on the board?
bool goes_before(const BoardKey& a, const BoardKey& b);

class BoardIndex {
 public:
  // Adds games not held yet (any order).
  void add(std::vector<BoardKey> keys);
  int64_t size() const { return size_; }
  // The place of a game held, from 0; none for a game not held.
  std::optional<int64_t> place(const BoardKey& key) const;
  // The ids at places offset onwards, at most count of them.
  std::vector<int64_t> ids(int64_t offset, int64_t count) const;

 private:
  // Sorted blocks of at most kBlock keys: an insertion moves one block's
  // keys, a look-up walks the blocks' sizes.
  static constexpr size_t kBlock = 2048;
  void insert(const BoardKey& key);
  std::vector<std::vector<BoardKey>> blocks_;
  int64_t size_ = 0;
};
