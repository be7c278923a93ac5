/*
 * Sends a kept game to a score server and waits for its verdict, and also fetches the daily
 * challenge. submit_kept_game finds the entry and its replay file, then Submission posts it and
 * drives a VerdictWatch. The watch itself never touches the network: due() hands out a request,
 * the caller performs it and gives the result to answered(), until an outcome is set. Text taken
 * from a server's answer goes through printable() before it is shown.
 */
#include "app/score_submission.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/error_lines.h"
#include "net/net_client.h"
#include "platform/data_directory.h"
#include "scores/hall_of_fame.h"
#include "scores/score_table.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A server restarting or its database away answers 503 for a while: the
// game is sent again after the Retry-After it gives, for some seconds (a
// database restart takes a few).
constexpr int kSendTries = 10;
// Caps each wait, so ten tries sleep at most nine times, 90 s in all.
constexpr long kLongestRetryWait = 10;  // s, whatever the server asks
// The verdict is awaited this long, asked for at most this often.
constexpr std::chrono::seconds kVerdictBound{120};
constexpr std::chrono::milliseconds kPollEvery{500};
// What of a server's text goes into a line.
constexpr size_t kShownBytes = 200;

// With exceptions off, a body that is not JSON gives a discarded value instead of throwing. That
// is no object, so text_member and number_member then find nothing.
json parsed(const NetAnswer& answer) { return json::parse(answer.body, nullptr, false); }

// A member of a JSON object, if it is there with that type.
std::optional<std::string> text_member(const json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<int64_t> number_member(const json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  // A number written with a fraction, such as 3.0, counts as missing.
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

// What the server said was wrong: its "error", else the start of its body.
std::string servers_reason(const NetAnswer& answer) {
  if (auto error = text_member(parsed(answer), "error")) return printable(*error);
  return answer.body.empty() ? "no reason given" : printable(answer.body);
}

}  // namespace

std::string not_its_answer(const NetAnswer& answer) {
  return "the score server's answer is not one it gives: " + printable(answer.body);
}

std::optional<int64_t> answer_number(const NetAnswer& answer, const char* key) {
  return number_member(parsed(answer), key);
}

std::optional<std::string> answer_text(const NetAnswer& answer, const char* key) {
  return text_member(parsed(answer), key);
}

// Status 0 means that no HTTP answer came, so the reason is the client's own failure text. 503 has
// to be tested before the >= 500 case, or it would read as a plain failure.
std::string failed_answer(const NetAnswer& answer, const std::string& server) {
  if (answer.status == 0) return "cannot reach the score server at " + server + ": " + printable(answer.failure);
  std::string http = "(HTTP " + std::to_string(answer.status) + ")";
  if (answer.status == 429) {
    std::string wait =
        answer.retry_after >= 0 ? "try again in " + std::to_string(answer.retry_after) + " s" : "try later";
    return "the score server takes no more games from this address for now " + http + ": " + wait + " (" +
           servers_reason(answer) + ")";
  }
  if (answer.status == 503) return "the score server is not available " + http + ": " + servers_reason(answer);
  if (answer.status >= 500) return "the score server failed " + http + ": " + servers_reason(answer);
  return "the score server refused the game " + http + ": " + servers_reason(answer);
}

// Works byte by byte, so a UTF-8 letter of two bytes becomes two escapes: é gives %C3%A9, and a
// space gives %20. The cast to unsigned char keeps isalnum within its defined range.
std::string percent_encoded(const std::string& text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    }
  }
  return out;
}

namespace {

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

NetRequest get(const std::string& url) { return {false, url, ""}; }

// Submits one game over a borrowed client, blocking the calling thread throughout. It keeps
// references to net and server, so both must outlive it.
class Submission {
 public:
  Submission(NetClient& net, const std::string& server, const char* program)
      : net_(net), server_(server), program_(program) {}

  int submit(const ScoreEntry& entry, int rank, const std::string& replay, const std::string& name) {
    std::printf("%s: sending entry %d (score %d) to %s as '%s'\n", program_, rank, entry.score, server_.c_str(),
                printable(name).c_str());
    std::fflush(stdout);
    NetAnswer answer = send_game(server_ + "/api/games?name=" + percent_encoded(name), replay);
    // Only 202 counts as accepted. Its body must then carry an id of at least 1, because the
    // verdict is fetched under that id.
    if (answer.status != 202) {
      print_error_line(program_, failed_answer(answer, server_));
      return 1;
    }
    json j = parsed(answer);
    std::optional<int64_t> id = number_member(j, "id");
    if (!id || *id < 1) {
      print_error_line(program_, not_its_answer(answer));
      return 1;
    }
    std::printf("%s: game %lld %s; waiting for the server's verdict\n", program_, static_cast<long long>(*id),
                printable(text_member(j, "status").value_or("queued")).c_str());
    std::fflush(stdout);
    return await_verdict(*id);
  }

 private:
  // Sends the game; the answer to the last try.
  NetAnswer send_game(const std::string& url, const std::string& replay) {
    for (int tries = 1;; ++tries) {
      NetAnswer answer = net_.exchange({true, url, replay});
      // Only a 503 is tried again. The tenth one is returned like any other answer, and submit
      // reports it.
      if (answer.status != 503 || tries == kSendTries) return answer;
      // A retry_after below 1, negative ones included, becomes 1 s, and 120 becomes 10 s.
      long wait = std::clamp(answer.retry_after, 1L, kLongestRetryWait);
      std::printf("%s: %s; sending again in %ld s\n", program_, failed_answer(answer, server_).c_str(), wait);
      std::fflush(stdout);
      std::this_thread::sleep_for(std::chrono::seconds(wait));
    }
  }

  // Drives the watch to its end. When due() itself gives up, it returns nothing and next_time() is
  // already past, so the sleep ends at once and the loop sees the outcome.
  int await_verdict(int64_t id) {
    VerdictWatch watch(server_, id, program_, Clock::now());
    while (!watch.outcome()) {
      if (std::optional<NetRequest> request = watch.due(Clock::now())) {
        watch.answered(net_.exchange(*request), Clock::now());
      } else {
        std::this_thread::sleep_until(watch.next_time());
      }
    }
    return *watch.outcome();
  }

  int refuse(const std::string& line) {
    print_error_line(program_, line);
    return 1;
  }

  NetClient& net_;
  const std::string& server_;
  const char* program_;
};

}  // namespace

// game_url_ is built from the member server_, as the parameter has already been moved from, so
// server_ must be declared before it. The first request is due at once, and the 120 s run from
// now.
VerdictWatch::VerdictWatch(std::string server, int64_t id, const char* program, Clock::time_point now)
    : server_(std::move(server)),
      game_url_(server_ + "/api/games/" + std::to_string(id)),
      id_(id),
      program_(program),
      next_(now),
      give_up_(now + kVerdictBound) {}

// Gives nothing while a request is unanswered, before next_, or once decided. The caller must pass
// each answer to answered(), as asked_ blocks further requests until then.
std::optional<NetRequest> VerdictWatch::due(Clock::time_point now) {
  if (outcome_ || asked_ || now < next_) return std::nullopt;
  // The bound covers only the wait for a verdict: once verified_ is set, the board is still asked,
  // even past it.
  if (!verified_ && now >= give_up_) {
    decide(1, "no verdict for game " + std::to_string(id_) + " after " + std::to_string(kVerdictBound.count()) + " s" +
                  (last_failure_.empty() ? "" : " (" + last_failure_ + ")") + "; it will be at " + game_url_);
    return std::nullopt;
  }
  asked_ = true;
  return get(verified_ ? server_ + "/api/scores?limit=1" : game_url_);
}

// Takes the answer to the request due() gave last; verified_ tells whether that was for the game
// or for the board. An answer about the game either decides the outcome, leads on to the board, or
// leaves the watch waiting for the next poll.
void VerdictWatch::answered(const NetAnswer& answer, Clock::time_point now) {
  asked_ = false;
  if (verified_) {
    // The board's count, for "rank R of T"; without it the rank still shows.
    std::optional<int64_t> total = answer.status == 200 ? number_member(parsed(answer), "total") : std::nullopt;
    decide(0, *verified_ + (total ? std::to_string(*total) : "?") + " (" + game_url_ + ")");
    return;
  }
  next_ = now + kPollEvery;
  if (answer.status != 200) {
    // Not a server briefly away: it will not answer otherwise.
    if (answer.status != 0 && answer.status < 500) return decide(1, failed_answer(answer, server_));
    // Status 0 and 5xx may pass, so the failure is only remembered, for the line printed if time
    // runs out.
    last_failure_ = failed_answer(answer, server_);
    return;
  }
  // Keeps the give-up line from blaming a failure that has since passed.
  last_failure_.clear();
  json j = parsed(answer);
  std::optional<std::string> status = text_member(j, "status");
  if (!status) return decide(1, not_its_answer(answer));
  std::string reason = printable(text_member(j, "reason").value_or("no reason given"));
  std::string named = "game " + std::to_string(id_);
  if (*status == "rejected") return decide(1, named + " rejected: " + reason);
  if (*status == "error") {
    return decide(1,
                  named + ": the score server could not judge it (" + reason + "); sending it again queues it again");
  }
  // Any other status, such as "queued", keeps the watch polling until the bound.
  if (*status != "verified") return;
  std::optional<int64_t> score = number_member(j, "score"), wave = number_member(j, "wave");
  if (!score || !wave) return decide(1, not_its_answer(answer));
  std::string line = named + " verified: score " + std::to_string(*score) + ", wave " + std::to_string(*wave) + ", ";
  std::optional<int64_t> rank = number_member(j, "rank");
  if (!rank) return decide(0, line + "rank not known (" + game_url_ + ")");
  // The rank from the game's own record, the count of ranked games from the board.
  verified_ = line + "rank " + std::to_string(*rank) + " of ";
  // Makes the board request due at once instead of after the 500 ms set above.
  next_ = now;
}

VerdictWatch::Clock::time_point VerdictWatch::next_time() const { return next_; }

// Setting outcome_ ends the watch, as due() gives no request after it. The status becomes the exit
// status that await_verdict returns.
void VerdictWatch::decide(int status, const std::string& line) {
  outcome_ = status;
  if (status == 0) {
    std::printf("%s: %s\n", program_, line.c_str());
    std::fflush(stdout);
  } else {
    print_error_line(program_, line);
  }
}

// Turns text into plain ASCII on one line. A line feed becomes \x0A, and a backslash is doubled so
// that it cannot be taken for the start of an escape. The limit counts input bytes, so 200
// unprintable ones come out as 800 characters.
std::string printable(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < kShownBytes; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 32 && byte < 127) {
      out += static_cast<char>(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  if (text.size() > kShownBytes) out += "...";
  return out;
}

std::unique_ptr<NetClient> started_net_client(const char* program) {
  std::string why;
  std::unique_ptr<NetClient> net = NetClient::start(why);
  if (!net) print_error_line(program, why);
  return net;
}

// The argument wins over the environment variable, and an empty value in either counts as not
// given.
std::optional<std::string> server_url(const std::string& server, const char* program) {
  std::string url = server;
  if (url.empty()) {
    const char* setting = std::getenv("ZENTHARAX_SERVER");
    url = setting ? setting : "";
  }
  if (url.empty()) {
    print_error_line(program,
                     "no score server named: give --server URL or set ZENTHARAX_SERVER=URL "
                     "(e.g. http://127.0.0.1:8080); none is built in");
    return std::nullopt;
  }
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    print_error_line(program, "the score server's URL begins with http:// or https://, not '" + url + "'");
    return std::nullopt;
  }
  while (url.ends_with("/")) url.pop_back();
  return url;
}

std::optional<DailyChallenge> todays_daily_challenge(const std::string& server, const char* program) {
  std::optional<std::string> url = server_url(server, program);
  if (!url) return std::nullopt;
  std::unique_ptr<NetClient> net = started_net_client(program);
  if (!net) return std::nullopt;
  NetAnswer answer = net->exchange(get(*url + "/api/daily"));
  if (answer.status == 0) {
    print_error_line(program, "no daily challenge: " + failed_answer(answer, *url));
    return std::nullopt;
  }
  if (answer.status != 200) {
    print_error_line(program, "no daily challenge: the score server at " + *url + " answered HTTP " +
                                  std::to_string(answer.status) + ": " + servers_reason(answer));
    return std::nullopt;
  }
  std::optional<int64_t> seed = number_member(parsed(answer), "seed");
  std::optional<std::string> day = text_member(parsed(answer), "day");
  // The range test keeps the cast to uint32_t below lossless: 4294967295 passes, 4294967296 does
  // not.
  if (!seed || *seed < 0 || *seed > UINT32_MAX || !day || day->size() != 10 || !is_daily_mark(*day)) {
    print_error_line(program, "no daily challenge: " + not_its_answer(answer));
    return std::nullopt;
  }
  std::printf("%s: the daily challenge of %s\n", program, day->c_str());
  std::fflush(stdout);
  return DailyChallenge{static_cast<uint32_t>(*seed), *day};
}

// Returns 2 when no usable server is named, 1 for a later failure and 0 for a verified game. The
// entry and its replay are read before the network client starts, so a missing one is reported
// without any connection.
int submit_kept_game(int rank, const std::string& name, const std::string& server, const char* program) {
  std::optional<std::string> named = server_url(server, program);
  if (!named) return 2;
  const std::string& url = *named;

  HallOfFame hall(data_directory(), error_printer(program));
  hall.load();
  if (static_cast<size_t>(rank) > hall.entries().size()) {
    print_error_line(program, "the hall of fame has " + std::to_string(hall.entries().size()) + " entries, no entry " +
                                  std::to_string(rank));
    return 1;
  }
  // rank counts from 1, so rank 3 is entries()[2]. The entry is a reference into hall, which has
  // to live until submit returns.
  const ScoreEntry& entry = hall.entries()[static_cast<size_t>(rank) - 1];
  std::string path = hall.replay_path(entry);
  std::optional<std::string> replay = read_whole(path);
  if (!replay) {
    print_error_line(program, path + ": cannot read the kept game");
    return 1;
  }
  std::unique_ptr<NetClient> net = started_net_client(program);
  if (!net) return 1;
  return Submission(*net, url, program).submit(entry, rank, *replay, name);
}
