#include "board_cache.h"

std::shared_ptr<const std::string> BoardCache::page(int64_t limit, int64_t offset) {
  std::pair<int64_t, int64_t> key{limit, offset};
  int64_t total = storage_.verdicts_known();
  {
    std::lock_guard lock(mutex_);
    auto at = pages_.find(key);
    if (at != pages_.end() && at->second.total == total) return at->second.body;
  }
  ScorePage fresh = storage_.scores(limit, offset);
  auto body = std::make_shared<const std::string>(render_(fresh, limit, offset));
  std::lock_guard lock(mutex_);
  if (pages_.size() >= kMostPages && !pages_.contains(key)) pages_.clear();
  // Kept under the count it was read at, which may be newer than total.
  pages_[key] = {fresh.total, body};
  return body;
}
