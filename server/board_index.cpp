#include "board_index.h"

#include <algorithm>
#include <tuple>

bool goes_before(const BoardKey& a, const BoardKey& b) {
  return std::tuple(-int64_t{a.score}, a.submitted_ms, a.id) < std::tuple(-int64_t{b.score}, b.submitted_ms, b.id);
}

void BoardIndex::add(const std::vector<BoardKey>& keys) {
  if (keys.size() <= static_cast<size_t>(size_) / 8 + 64) {
    for (const BoardKey& k : keys) insert(k);
    return;
  }
  // Many at once (a server starting on a large board): sorted together.
  std::vector<BoardKey> all;
  all.reserve(static_cast<size_t>(size_) + keys.size());
  for (const auto& block : blocks_) all.insert(all.end(), block.begin(), block.end());
  all.insert(all.end(), keys.begin(), keys.end());
  std::sort(all.begin(), all.end(), goes_before);
  blocks_.clear();
  for (size_t at = 0; at < all.size(); at += kBlock / 2) {
    blocks_.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                         all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + kBlock / 2)));
  }
  size_ = static_cast<int64_t>(all.size());
}

void BoardIndex::insert(const BoardKey& key) {
  if (blocks_.empty()) blocks_.emplace_back();
  // The first block whose last key goes after this one, else the last.
  auto block = std::partition_point(blocks_.begin(), blocks_.end() - 1,
                                    [&](const std::vector<BoardKey>& b) { return goes_before(b.back(), key); });
  block->insert(std::upper_bound(block->begin(), block->end(), key, goes_before), key);
  ++size_;
  if (block->size() > kBlock) {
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
