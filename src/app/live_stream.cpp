// zentharax --watch-live on the desktop: the live game's stream of the score
// server, read through the network helper, resumed after the last line it
// gave whenever it drops.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "app/error_lines.h"
#include "app/live_watch.h"
#include "app/score_submission.h"
#include "net/net_client.h"
#include "parsing/line_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// A dropped stream is opened again after a wait that doubles from the
// first to the longest; the wait starts again from the first once a line
// comes. So many tries in a row without a line, and the server is gone.
constexpr std::chrono::milliseconds kFirstRetry{250};
constexpr std::chrono::milliseconds kLongestRetry{8000};
constexpr int kMostTriesWithoutALine = 20;

class StreamSource : public LiveSource {
 public:
  StreamSource(std::unique_ptr<NetClient> net, std::string url) : net_(std::move(net)), url_(std::move(url)) { open(); }
  ~StreamSource() override {
    if (stream_) net_->cancel(*stream_);
  }
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;

  bool next_line(std::string& line) override {
    if (lines_.empty()) take_answers();
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }

  std::string ended() override {
    if (lines_.empty()) take_answers();
    return lines_.empty() ? ended_ : "";
  }

 private:
  void open() {
    // Resumed after the last line kept, so none comes twice and none is missed.
    stream_ = net_->stream(url_, next_index_ > 0 ? std::to_string(next_index_ - 1) : "");
  }

  void take_answers() {
    if (!ended_.empty()) return;
    if (!stream_) {
      if (Clock::now() >= retry_at_) open();
      return;
    }
    while (auto answer = net_->next(std::chrono::milliseconds(0))) {
      if (answer->id != *stream_) continue;
      if (answer->event) {
        take_event(*answer->event);
        if (!ended_.empty()) return;
        continue;
      }
      stream_.reset();
      if (!ended_.empty() || end_seen_) return;
      dropped(*answer);
      return;
    }
  }

  void take_event(const NetEvent& event) {
    if (event.type == "end") {
      nlohmann::json end = nlohmann::json::parse(event.data, nullptr, false);
      std::string reason = end.is_object() && end.contains("reason") && end["reason"].is_string()
                               ? end["reason"].get<std::string>()
                               : "";
      ended_ = reason == "finished"    ? "the player's game is over"
               : reason == "abandoned" ? "the player left the game"
                                       : "the server ended the game: " + printable(event.data);
      end_seen_ = true;
      return;
    }
    if (event.type != "message") return;
    std::optional<int64_t> index = parse_number(event.id, 0, INT64_MAX);
    if (!index) {
      fail("the server's stream gave a line without its index: " + printable(event.id));
      return;
    }
    if (*index < next_index_) return;  // had already
    if (*index > next_index_) {
      // Lines missed: the stream from the last one had.
      net_->cancel(*stream_);
      open();
      return;
    }
    lines_.push_back(event.data);
    ++next_index_;
    tries_ = 0;
  }

  void dropped(const NetAnswer& answer) {
    if (answer.status == 404) return fail("no such live game on the score server");
    if (answer.status >= 400 && answer.status < 500 && answer.status != 429) {
      return fail("the score server refused the stream (HTTP " + std::to_string(answer.status) + ")");
    }
    if (++tries_ > kMostTriesWithoutALine) {
      return fail("the score server's stream keeps dropping (" +
                  (answer.status == 0 ? printable(answer.failure) : "HTTP " + std::to_string(answer.status)) + ")");
    }
    auto wait = std::min(kLongestRetry, kFirstRetry * (1 << std::min(tries_ - 1, 6)));
    if (answer.retry_after > 0)
      wait = std::max(wait, std::chrono::milliseconds(1000 * std::min(answer.retry_after, 8L)));
    retry_at_ = Clock::now() + wait;
  }

  void fail(std::string why) {
    ended_ = std::move(why);
    if (stream_) net_->cancel(*stream_);
    stream_.reset();
  }

  std::unique_ptr<NetClient> net_;
  std::string url_;
  std::optional<uint32_t> stream_;
  std::deque<std::string> lines_;
  int64_t next_index_ = 0;
  int tries_ = 0;
  Clock::time_point retry_at_{};
  bool end_seen_ = false;
  std::string ended_;
};

}  // namespace

int watch_live_game(Platform& p, int64_t id, const std::string& server, const char* program) {
  std::optional<std::string> url = server_url(server, program);
  if (!url) return 2;
  std::string why;
  std::unique_ptr<NetClient> net = NetClient::start(why);
  if (!net) {
    print_error_line(program, why);
    return 1;
  }
  StreamSource source(std::move(net), *url + "/api/live/" + std::to_string(id) + "/stream");
  return run_live_watch(p, source, "live game " + std::to_string(id), program);
}
