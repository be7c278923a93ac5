#include "live_hub.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "listing_bounds.h"
#include "parsing/line_reader.h"

namespace {

// A take hands at most this much at once, and asks to be taken again: a
// watcher far behind is sent its lines a piece at a time.
constexpr size_t kMostTaken = 256 * 1024;
// Lines kept in memory of a game however full the memory is.
constexpr size_t kNewestKept = 1024;

}  // namespace

std::string live_line_event(int64_t index, const std::string& line) {
  return "id: " + std::to_string(index) + "\ndata: " + line + "\n\n";
}

std::string live_end_event(LiveEnd why, int64_t game) {
  std::string data = std::string("{\"reason\": \"") + live_end_name(why) + "\"";
  if (game > 0) data += ", \"game\": " + std::to_string(game);
  return "event: end\ndata: " + data + "}\n\n";
}

struct LiveHub::Game {
  explicit Game(int64_t game_id) : id(game_id) {}
  const int64_t id;
  std::mutex mutex;
  int64_t base = 0;                // the index of events.front()
  std::deque<std::string> events;  // the lines from base on, as events
  size_t bytes = 0;
  LiveEnd ended = LiveEnd::playing;
  int64_t game = 0;
  int64_t watching = 0;          // its streams, opened or not
  std::vector<Watcher*> waking;  // its streams opened and not yet closed
  bool held = true;              // in the hub's map, its bytes counted there
  int64_t count() const { return base + static_cast<int64_t>(events.size()); }
  void wake_all();
};

class LiveHub::Watcher : public HttpStream {
 public:
  Watcher(LiveHub& hub, std::shared_ptr<Game> game, int64_t next) : hub_(hub), game_(std::move(game)), next_(next) {}
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() override { hub_.release(game_); }

  void open(std::function<void()> wake) override {
    std::lock_guard lock(game_->mutex);
    wake_ = std::move(wake);
    game_->waking.push_back(this);
  }

  std::string take(bool& ended) override;

  void close() override {
    std::lock_guard lock(game_->mutex);
    std::erase(game_->waking, this);
    wake_ = nullptr;
  }

  // Under the game's mutex: once until the next take.
  void wake() {
    if (woken_ || !wake_) return;
    woken_ = true;
    wake_();
  }

 private:
  LiveHub& hub_;
  std::shared_ptr<Game> game_;
  int64_t next_;  // the index of the next line it is sent
  std::function<void()> wake_;
  bool woken_ = false;
  bool end_sent_ = false;
};

bool LiveHub::append(Game& game, int64_t first, const std::vector<std::string>& lines) {
  int64_t have = game.count();
  if (first > have) return false;
  for (size_t i = static_cast<size_t>(have - first); i < lines.size(); ++i) {
    game.events.push_back(live_line_event(first + static_cast<int64_t>(i), lines[i]));
    game.bytes += game.events.back().size();
    if (game.held) bytes_ += static_cast<int64_t>(game.events.back().size());
  }
  if (game.count() > have) game.wake_all();
  // Past the bound, the game's oldest lines go (watchers behind them read
  // them from the database).
  while (game.held && bytes_ > bounds_.memory_bytes && game.events.size() > kNewestKept) {
    size_t size = game.events.front().size();
    game.events.pop_front();
    ++game.base;
    game.bytes -= size;
    bytes_ -= static_cast<int64_t>(size);
  }
  return true;
}

void LiveHub::Game::wake_all() {
  for (Watcher* w : waking) w->wake();
}

std::string LiveHub::Watcher::take(bool& ended) {
  std::unique_lock lock(game_->mutex);
  woken_ = false;
  if (next_ < game_->base) {
    // Lines memory no longer holds: from the database, outside the lock.
    int64_t from = next_;
    int64_t upto = game_->base;
    lock.unlock();
    std::string out;
    size_t lines_read = 0;
    try {
      std::vector<std::string> lines = hub_.storage_.live_lines(game_->id, from);
      lines_read = lines.size();
      for (size_t i = 0; i < lines.size() && from + static_cast<int64_t>(i) < upto; ++i) {
        out += live_line_event(from + static_cast<int64_t>(i), lines[i]);
      }
    } catch (const StorageError&) {
      // The database is away: the stream ends, and the client comes back
      // from the last line it has.
      ended = true;
      return out;
    }
    lock.lock();
    next_ = std::min(upto, from + static_cast<int64_t>(lines_read));
    wake();
    return out;
  }
  std::string out;
  while (next_ < game_->count() && out.size() < kMostTaken) {
    out += game_->events[static_cast<size_t>(next_ - game_->base)];
    ++next_;
  }
  if (next_ < game_->count()) {
    wake();
  } else if (game_->ended != LiveEnd::playing && !end_sent_) {
    out += live_end_event(game_->ended, game_->game);
    end_sent_ = true;
    ended = true;
  }
  if (out.empty()) out = ":\n\n";  // nothing new: the keep-alive comment
  return out;
}

std::shared_ptr<LiveHub::Game> LiveHub::find(int64_t id) {
  std::lock_guard lock(mutex_);
  auto at = games_.find(id);
  return at == games_.end() ? nullptr : at->second;
}

LiveHub::Watch LiveHub::watch(int64_t id, int64_t next) {
  if (watchers_ >= bounds_.watchers) return {nullptr, true};
  // Counted as watched under the map's lock, so it is not let go meanwhile.
  auto watched = [this, id](bool add) -> std::shared_ptr<Game> {
    std::lock_guard lock(mutex_);
    auto at = games_.find(id);
    if (at == games_.end() && !add) return nullptr;
    std::shared_ptr<Game> game =
        at != games_.end() ? at->second : games_.emplace(id, std::make_shared<Game>(id)).first->second;
    std::lock_guard game_lock(game->mutex);
    ++game->watching;
    return game;
  };
  std::shared_ptr<Game> game = watched(false);
  if (!game) {
    if (!storage_.live_game(id)) return {};
    game = watched(true);
  }
  ++watchers_;
  auto stream = std::make_shared<Watcher>(*this, game, std::max<int64_t>(next, 0));
  // Read once the game is where what is kept and heard finds it, so
  // nothing kept meanwhile is missed.
  refresh(game);
  return {stream, false};
}

void LiveHub::refresh(const std::shared_ptr<Game>& game) {
  int64_t from = 0;
  {
    std::lock_guard lock(game->mutex);
    from = game->count();
  }
  std::optional<LiveGame> kept = storage_.live_game(game->id);
  if (!kept) return;
  std::vector<std::string> lines =
      from < kept->lines ? storage_.live_lines(game->id, from) : std::vector<std::string>{};
  std::lock_guard lock(game->mutex);
  append(*game, from, lines);
  if (kept->ended != LiveEnd::playing && game->ended == LiveEnd::playing && game->count() >= kept->lines) {
    game->ended = kept->ended;
    game->game = kept->game;
    game->wake_all();
  }
}

void LiveHub::kept(int64_t id, int64_t first, const std::vector<LiveLine>& lines) {
  std::shared_ptr<Game> game = find(id);
  if (!game) return;
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const LiveLine& l : lines) texts.push_back(l.text);
  bool in_order = false;
  {
    std::lock_guard lock(game->mutex);
    in_order = append(*game, first, texts);
  }
  if (!in_order) refresh(game);  // memory missed some: read them
}

void LiveHub::heard(const std::string& channel, const std::string& payload) {
  std::vector<std::shared_ptr<Game>> stale;
  if (channel.empty()) {
    std::lock_guard lock(mutex_);
    for (auto& [id, game] : games_) stale.push_back(game);
  } else if (channel == kLiveChannel) {
    // "ID COUNT" or "ID ended": only a hint of what to read, never read as
    // the lines themselves. A count memory has already (this server's own
    // lines) costs no read.
    std::vector<std::string_view> said = split_fields(payload);
    std::optional<int64_t> id = said.empty() ? std::nullopt : parse_count(std::string(said[0]), INT64_MAX);
    std::optional<int64_t> count = said.size() == 2 ? parse_count(std::string(said[1]), INT64_MAX) : std::nullopt;
    std::shared_ptr<Game> game = id ? find(*id) : nullptr;
    if (!game) return;
    if (count) {
      std::lock_guard lock(game->mutex);
      if (game->count() >= *count) return;
    }
    stale.push_back(game);
  }
  for (const std::shared_ptr<Game>& game : stale) {
    try {
      refresh(game);
    } catch (const StorageError&) {
      // Read at the next word heard: the listener says "" once it is back.
    }
  }
}

int64_t LiveHub::watchers(int64_t id) {
  std::shared_ptr<Game> game = find(id);
  if (!game) return 0;
  std::lock_guard lock(game->mutex);
  return game->watching;
}

void LiveHub::release(const std::shared_ptr<Game>& game) {
  --watchers_;
  std::lock_guard lock(mutex_);
  std::lock_guard game_lock(game->mutex);
  if (--game->watching > 0) return;
  auto at = games_.find(game->id);
  if (at != games_.end() && at->second == game) {
    games_.erase(at);
    bytes_ -= static_cast<int64_t>(game->bytes);
    game->held = false;
  }
}
