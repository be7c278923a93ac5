// zentharax --submit: a kept game sent to a score server, which re-runs it
// before it believes the score. The request goes through the network helper
// (net/net_client.h); the game's library knows nothing of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/net_client.h"

// The server named (else by the ZENTHARAX_SERVER environment setting)
// without a trailing /; none, with its line printed, when neither names an
// http(s) URL.
std::optional<std::string> server_url(const std::string& server, const char* program);

// The network helper, running; none, with its line printed, if it cannot
// be found or run.
std::unique_ptr<NetClient> started_net_client(const char* program);

// A server's text as a line may show it: every byte that is not printable
// ASCII (a terminal's escape sequences, line ends) written as \xHH, a
// backslash doubled, and no more than 200 bytes of it.
std::string printable(std::string_view text);

// The line for a server's answer that is not the one hoped for (no answer,
// a refusal, a server failing or away), naming the server.
std::string failed_answer(const NetAnswer& answer, const std::string& server);

// The line for an answer that does not say what the server's answers say.
std::string not_its_answer(const NetAnswer& answer);

// A member of a server's JSON answer, if it is there with that type.
std::optional<int64_t> answer_number(const NetAnswer& answer, const char* key);
std::optional<std::string> answer_text(const NetAnswer& answer, const char* key);

// A query's value: every byte but the unreserved ones as %HH.
std::string percent_encoded(const std::string& text);

// A submitted game's verdict, awaited without waiting on the network: the
// game's record asked for at most every half second for at most two
// minutes (a server briefly away is asked again), then for a verified game
// the board's count for its rank. Its line is printed once it is decided,
// as --submit prints it.
class VerdictWatch {
 public:
  using Clock = std::chrono::steady_clock;
  VerdictWatch(std::string server, int64_t id, const char* program, Clock::time_point now);
  // The request to send now, if one is due; one at a time.
  std::optional<NetRequest> due(Clock::time_point now);
  void answered(const NetAnswer& answer, Clock::time_point now);
  // When a request may be due next.
  Clock::time_point next_time() const;
  // Once decided and its line printed: 0 verified, 1 not.
  std::optional<int> outcome() const { return outcome_; }

 private:
  void decide(int status, const std::string& line);

  std::string server_;
  std::string game_url_;
  int64_t id_;
  const char* program_;
  Clock::time_point next_;
  Clock::time_point give_up_;
  bool asked_ = false;
  std::string last_failure_;
  std::optional<std::string> verified_;  // its line but the board's count
  std::optional<int> outcome_;
};

// Sends the replay of hall-of-fame entry rank under name to server (if
// empty, the one the ZENTHARAX_SERVER environment setting names) and prints
// the server's verdict when it comes, waiting a bounded time. main's exit
// status: 0 verified; 1 rejected, refused or not reached; 2 no server named
// or not an http(s) URL.
int submit_kept_game(int rank, const std::string& name, const std::string& server, const char* program);

// zentharax --daily: today's daily challenge, asked of the server found as
// above; none, with one line that says why, when no server is named, none
// answers, or its answer is not one.
struct DailyChallenge {
  uint32_t seed = 0;
  std::string day;  // YYYY-MM-DD, as the server said
};
std::optional<DailyChallenge> todays_daily_challenge(const std::string& server, const char* program);
