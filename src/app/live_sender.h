// A run's games kept live on a score server as they are played: each
// game's lines, as the recorder writes them, sent in turn to the server's
// live routes, never waiting on the network. The requests go out through
// send and their answers come back through answered(); the network itself
// is the caller's (one NetClient), so that tests play the server.
//
// A game is opened (POST /api/live?name=NAME[&day=DAY]); then, at most
// every half second while anything is new, the lines the server has not
// acknowledged go with a fresh flush line of the polls complete (POST
// /api/live/ID/lines?from=ACKED, the key first); at its end the rest, with
// the final line and the score. No answer, a server failing or busy (5xx,
// 429): everything is kept and sent again later, after its Retry-After or
// a wait that doubles up to a bound. A 409 names the index to resend from.
// Once the final line is kept, the board's verdict is awaited and printed
// as --submit prints it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/score_submission.h"
#include "net/net_client.h"
#include "scores/game_recorder.h"

class LiveSender {
 public:
  using Clock = std::chrono::steady_clock;
  using Send = std::function<uint32_t(const NetRequest&)>;
  // The shortest time between two sendings of a game's lines.
  static constexpr std::chrono::milliseconds kSendEvery{500};
  // The waits after a failure: doubled from the first up to the last.
  static constexpr std::chrono::milliseconds kFirstRetry{500};
  static constexpr std::chrono::milliseconds kLongestRetry{8000};
  // A Retry-After is honoured up to this.
  static constexpr std::chrono::seconds kLongestRetryAfter{30};
  // Games that ended while earlier ones were still being sent wait in line
  // up to this many; a game beyond them is not sent (said in one line).
  static constexpr size_t kMostGamesWaiting = 4;

  // server: its URL without a trailing /; program names the lines printed.
  LiveSender(std::string server, std::string name, const char* program, Send send);

  // The recorder's lines (GameRecorder::LinesSink).
  void add(GameLines&& piece);
  // Sends whatever is due now; called at every poll.
  void step(Clock::time_point now);
  // The answer to a request this sent; others are not its own (false).
  bool answered(const NetAnswer& answer, Clock::time_point now);

  // What the window's caption adds: "live, 3 watching", or that the server
  // cannot be reached; empty while no game is live.
  std::string caption_note() const;
  // Nothing left to send, nor a verdict to await.
  bool done() const { return games_.empty() && watches_.empty(); }
  // Every game sent ended verified (so far).
  bool all_verified() const { return all_verified_; }

 private:
  struct Game {
    std::string daily;
    std::string text;                 // its lines, the flush lines sent among them too
    std::vector<size_t> line_starts;  // where each line of text begins
    int32_t polls = 0;                // complete, as the recorder last said
    int32_t polls_flushed = 0;        // of the last flush line added
    bool ended = false;
    int32_t score = 0;
    int64_t id = 0;  // on the server, once opened
    std::string key;
    size_t acked = 0;  // lines the server keeps
    // All kept but the answer to the last lines lost: sent as a kept game,
    // which the board knows, to learn its id there.
    bool submitting = false;
  };
  enum class Asked { nothing, open, lines, submit };

  void append(Game& live, const std::string& text);
  void send_front(Clock::time_point now);
  void opened(const NetAnswer& answer, Clock::time_point now);
  void lines_answered(const NetAnswer& answer, Clock::time_point now);
  void submitted(const NetAnswer& answer, Clock::time_point now);
  // The front game is on the board as board_id: its verdict awaited.
  void await_verdict(int64_t board_id, const NetAnswer& answer, Clock::time_point now);
  // Try again later: no answer, a server failing or busy.
  void retry_later(const NetAnswer& answer, Clock::time_point now);
  // The front game goes no further; what is wrong is printed.
  void give_up(const std::string& why);
  // Not an error: a line to the standard output.
  void tell(const std::string& line) const;

  std::string server_;
  std::string name_;
  const char* program_;
  Send send_;
  std::deque<Game> games_;  // the front one is sent; the others wait their turn
  bool dropping_ = false;   // the game being written is not kept (too many waiting)
  Asked asked_ = Asked::nothing;
  uint32_t asked_id_ = 0;
  size_t asked_end_ = 0;  // the lines the request carried up to
  Clock::time_point next_send_{};
  std::chrono::milliseconds retry_wait_ = kFirstRetry;
  bool unreachable_ = false;
  int64_t watchers_ = 0;
  struct Watch {
    std::unique_ptr<VerdictWatch> verdict;
    uint32_t asked_id = 0;  // its request out, if any
  };
  std::vector<Watch> watches_;
  bool all_verified_ = true;
};
