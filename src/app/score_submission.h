// zentharax --submit: a kept game sent to a score server, which re-runs it
// before it believes the score. The request goes through the network helper
// (net/net_client.h); the game's library knows nothing of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The server named (else by the ZENTHARAX_SERVER environment setting)
// without a trailing /; none, with its line printed, when neither names an
// http(s) URL.
std::optional<std::string> server_url(const std::string& server, const char* program);

// A server's text as a line may show it: every byte that is not printable
// ASCII (a terminal's escape sequences, line ends) written as \xHH, a
// backslash doubled, and no more than 200 bytes of it.
std::string printable(std::string_view text);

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
