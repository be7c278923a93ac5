/*
 * Turns a key into its place and a place into ids by walking sorted blocks and skipping whole ones
 * by their size. New keys come in through add, which inserts a few one at a time and merges many
 * in one pass. Blocks are kept non-empty, since searches read each one's last key. The class holds
 * no lock, so a caller must keep add apart from other calls.
 */
#include "board_index.h"

#include <algorithm>
#include <tuple>
#include <utility>

bool goes_before(const BoardKey& a, const BoardKey& b) {
  // The score is negated to put the highest first, and widened beforehand because the lowest
  // int32_t has no negative in 32 bits.
  return std::tuple(-int64_t{a.score}, a.submitted_ms, a.id) < std::tuple(-int64_t{b.score}, b.submitted_ms, b.id);
}

void BoardIndex::add(std::vector<BoardKey> keys) {
  // With 8,000 keys held, up to 1,064 new ones are inserted singly.
  if (keys.size() <= static_cast<size_t>(size_) / 8 + 64) {
    for (const BoardKey& k : keys) insert(k);
    return;
  }
  // Many at once (a server starting on a large board): sorted, then merged
  // with the blocks held into new blocks, each old block let go as soon as
  // it is merged, so the order is never held twice over.
  std::sort(keys.begin(), keys.end(), goes_before);
  // Blocks are filled to half, 1,024 keys, leaving room for later insertions before a split.
  std::vector<std::vector<BoardKey>> merged;
  std::vector<BoardKey> filling;
  auto put = [&](const BoardKey& k) {
    if (filling.empty()) filling.reserve(kBlock / 2);
    filling.push_back(k);
    if (filling.size() == kBlock / 2) merged.push_back(std::exchange(filling, {}));
  };
  size_t next = 0;
  for (std::vector<BoardKey>& block : blocks_) {
    for (const BoardKey& k : block) {
      while (next < keys.size() && goes_before(keys[next], k)) put(keys[next++]);
      put(k);
    }
    // The swap gives the memory back, where clear() would keep the capacity.
    std::vector<BoardKey>().swap(block);
  }
  while (next < keys.size()) put(keys[next++]);
  if (!filling.empty()) merged.push_back(std::move(filling));
  blocks_ = std::move(merged);
  size_ += static_cast<int64_t>(keys.size());
}

void BoardIndex::insert(const BoardKey& key) {
  if (blocks_.empty()) blocks_.emplace_back();
  // The first block whose last key goes after this one, else the last.
  auto block = std::partition_point(blocks_.begin(), blocks_.end() - 1,
                                    [&](const std::vector<BoardKey>& b) { return goes_before(b.back(), key); });
  block->insert(std::upper_bound(block->begin(), block->end(), key, goes_before), key);
  ++size_;
  if (block->size() > kBlock) {
    // A block of 2,049 keys splits into 1,024 and 1,025, so neither half is empty.
    std::vector<BoardKey> upper(block->begin() + kBlock / 2, block->end());
    block->resize(kBlock / 2);
    blocks_.insert(block + 1, std::move(upper));
  }
}

std::optional<int64_t> BoardIndex::place(const BoardKey& key) const {
  int64_t before = 0;
  for (const auto& block : blocks_) {
    if (goes_before(block.back(), key)) {
      before += static_cast<int64_t>(block.size());
      continue;
    }
    auto at = std::lower_bound(block.begin(), block.end(), key, goes_before);
    // lower_bound finds where the key would stand; another id there means it is not held.
    if (at == block.end() || at->id != key.id) return std::nullopt;
    return before + (at - block.begin());
  }
  return std::nullopt;
}

std::vector<int64_t> BoardIndex::ids(int64_t offset, int64_t count) const {
  std::vector<int64_t> out;
  int64_t skip = offset;
  for (const auto& block : blocks_) {
    if (static_cast<int64_t>(out.size()) >= count) break;
    auto size = static_cast<int64_t>(block.size());
    // Offset 3,000 over full blocks of 2,048 passes the first and starts 952 into the second.
    if (skip >= size) {
      skip -= size;
      continue;
    }
    for (auto at = block.begin() + skip; at != block.end() && static_cast<int64_t>(out.size()) < count; ++at) {
      out.push_back(at->id);
    }
    skip = 0;
  }
  return out;
}
