// The live games this server's watchers watch, held in memory: each line
// once, as the event a stream sends, shared by every watcher of its game,
// each of whom reads on by an index of their own. A slow watcher only
// falls behind; a new line wakes each watcher once, whatever it has not
// taken yet. Lines come from this server's own writes and, through what
// the storage hears, from other servers' (read from the database by index:
// what is heard says only that there is more).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "http_message.h"
#include "live_bounds.h"
#include "storage.h"

class LiveHub {
 public:
  LiveHub(Storage& storage, const LiveBounds& bounds) : storage_(storage), bounds_(bounds) {}
  LiveHub(const LiveHub&) = delete;
  LiveHub& operator=(const LiveHub&) = delete;

  struct Watch {
    std::shared_ptr<HttpStream> stream;  // none for a game there is not, or past the bound
    bool full = false;                   // this server has bounds.watchers streams open
  };
  // A stream of the game's events from line next on: every line, each new
  // one as it comes, then its end. Throws StorageError.
  Watch watch(int64_t id, int64_t next);

  // Lines this server kept, the first of them at index first.
  void kept(int64_t id, int64_t first, const std::vector<LiveLine>& lines);
  // What the storage heard on its channels (Storage::listen).
  void heard(const std::string& channel, const std::string& payload);

  // The streams open on this server: of one game, and in all.
  int64_t watchers(int64_t id);
  int64_t watchers() const { return watchers_; }

 private:
  struct Game;
  class Watcher;

  std::shared_ptr<Game> find(int64_t id);
  // Reads on from the database what the game has that memory does not.
  void refresh(const std::shared_ptr<Game>& game);
  // A watcher is gone: a game nobody here watches is not held.
  void release(const std::shared_ptr<Game>& game);
  // Lines from index first on, those memory has not, under the game's
  // mutex; wakes its watchers if any were new. False for a gap (first
  // past the game's count).
  bool append(Game& game, int64_t first, const std::vector<std::string>& lines);

  Storage& storage_;
  LiveBounds bounds_;
  std::mutex mutex_;
  std::unordered_map<int64_t, std::shared_ptr<Game>> games_;
  std::atomic<int64_t> watchers_{0};
  std::atomic<int64_t> bytes_{0};
};

// A line as the event a stream sends it: "id: INDEX\ndata: LINE\n\n".
std::string live_line_event(int64_t index, const std::string& line);
// The last event: "event: end\ndata: {"reason": ..., "game": ID}\n\n".
std::string live_end_event(LiveEnd why, int64_t game);
