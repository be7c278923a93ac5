// The board's pages as last made, each kept for as long as the verified
// count it was read at is still the newest. Verified games never change or
// go, so an equal count means an equal board. Where every server hears each
// verdict (PostgreSQL), a page is sent with no question to the database
// until one is heard of, from any server, a few milliseconds after it is
// committed; else each request reads the count, one number instead of a
// page.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "storage.h"

class BoardCache {
 public:
  using Render = std::function<std::string(const ScorePage& page, int64_t limit, int64_t offset)>;
  BoardCache(Storage& storage, Render render) : storage_(storage), render_(std::move(render)) {}

  // The page made from the board as it is now; throws StorageError.
  std::shared_ptr<const std::string> page(int64_t limit, int64_t offset);

 private:
  struct Made {
    int64_t total = 0;
    std::shared_ptr<const std::string> body;
  };
  // Requests may name any offset: the pages kept are bounded.
  static constexpr size_t kMostPages = 256;

  Storage& storage_;
  Render render_;
  std::mutex mutex_;
  std::map<std::pair<int64_t, int64_t>, Made> pages_;
};
