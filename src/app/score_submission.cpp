/*
 * Posts a kept game's replay to a score server and waits for the verdict. The server's URL and the
 * replay file are settled before libcurl is started; then the game is sent, the id is taken from
 * the reply, and that id is asked about until the game is verified, rejected or out of time. Each
 * exchange goes through request, whose Reply carries either an HTTP status or the reason why none
 * came.
 */
#include "app/score_submission.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "app/error_lines.h"
#include "platform/data_directory.h"
#include "scores/hall_of_fame.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A server restarting or its database away answers 503 for a while: the
// game is sent again after the Retry-After it gives, for some seconds (a
// database restart takes a few).
constexpr int kSendTries = 10;
constexpr long kLongestRetryWait = 10;  // s, whatever the server asks
// The verdict is awaited this long, asked for at most this often.
constexpr std::chrono::seconds kVerdictBound{120};
constexpr std::chrono::milliseconds kPollEvery{500};
constexpr long kConnectSeconds = 10;
// Covers the whole transfer, connecting included.
constexpr long kRequestSeconds = 60;

// The callbacks fill body and retry_after while the transfer runs, but status is set only after it
// succeeds. A transfer broken off midway can therefore leave part of a body with status 0.
struct Reply {
  long status = 0;  // 0: no reply came
  std::string body;
  long retry_after = -1;  // s, if the server said
  std::string failure;    // why no reply came
};

// libcurl may deliver the body in several pieces, hence the append. Returning any other count than
// the bytes given would abort the transfer.
size_t take_body(char* data, size_t size, size_t count, void* reply) {
  static_cast<Reply*>(reply)->body.append(data, size * count);
  return size * count;
}

// libcurl passes one header line a call, without a terminating null, so it is copied before strtol
// reads it. Names are compared in lower case because HTTP ignores their case. "Retry-After: 5"
// stores 5; the date form that HTTP also allows has no leading number and leaves -1.
size_t take_header(char* data, size_t size, size_t count, void* reply) {
  std::string line(data, size * count);
  constexpr std::string_view kRetryAfter = "retry-after:";
  if (line.size() > kRetryAfter.size()) {
    std::string field = line.substr(0, kRetryAfter.size());
    std::transform(field.begin(), field.end(), field.begin(), [](unsigned char c) { return std::tolower(c); });
    if (field == kRetryAfter) {
      char* end = nullptr;
      long seconds = std::strtol(line.c_str() + kRetryAfter.size(), &end, 10);
      if (end != line.c_str() + kRetryAfter.size() && seconds >= 0) static_cast<Reply*>(reply)->retry_after = seconds;
    }
  }
  return size * count;
}

// One request: a GET, or a POST of body as plain text.
Reply request(const std::string& url, const std::string* body) {
  Reply reply;
  // Frees the handle on every way out of the function.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    reply.failure = "libcurl could not start a request";
    return reply;
  }
  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kRequestSeconds);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "zentharax/" ZX_VERSION);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, take_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, take_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);
  // libcurl does not copy the list, so it must live until the transfer is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  if (body) {
    headers.reset(curl_slist_append(nullptr, "Content-Type: text/plain"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // This option also makes the request a POST. The bytes are not copied, so body must outlast
    // the transfer; the size is given apart, so a null byte would not cut it short.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  CURLcode done = curl_easy_perform(c);
  // Only a failed transfer ends here. An HTTP error such as 404 still counts as CURLE_OK and is
  // returned with its status.
  if (done != CURLE_OK) {
    // The buffer has the more exact text but may be left empty; then the general text for the code
    // stands in.
    reply.failure = error[0] ? error : curl_easy_strerror(done);
    return reply;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

// The false turns parse exceptions off: a malformed body gives a discarded value, for which
// is_object() is false. Callers test that before they read a field.
json parsed(const Reply& reply) { return json::parse(reply.body, nullptr, false); }

// What the server said was wrong: its "error", else the start of its body.
std::string servers_reason(const Reply& reply) {
  json j = parsed(reply);
  if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
  std::string text = reply.body.substr(0, 200);
  // Line breaks and bytes outside printable ASCII become spaces, so that an HTML error page, say,
  // still fits on one line.
  std::replace_if(
      text.begin(), text.end(), [](unsigned char c) { return c < 32 || c > 126; }, ' ');
  return text.empty() ? "no reason given" : text;
}

// The line for a reply that is not the one hoped for.
std::string failed_reply(const Reply& reply, const std::string& server) {
  // Tested first, since without a status the reason is in failure and not in the body.
  if (reply.status == 0) return "cannot reach the score server at " + server + ": " + reply.failure;
  std::string http = "(HTTP " + std::to_string(reply.status) + ")";
  if (reply.status == 429) {
    std::string wait =
        reply.retry_after >= 0 ? "try again in " + std::to_string(reply.retry_after) + " s" : "try later";
    return "the score server takes no more games from this address for now " + http + ": " + wait + " (" +
           servers_reason(reply) + ")";
  }
  if (reply.status == 503) return "the score server is not available " + http + ": " + servers_reason(reply);
  // 503 is already dealt with, so this takes the other server errors, such as 500 or 502. What is
  // left, such as 400, is reported as a refusal.
  if (reply.status >= 500) return "the score server failed " + http + ": " + servers_reason(reply);
  return "the score server refused the game " + http + ": " + servers_reason(reply);
}

// Read as binary, so the bytes sent are those on the disk. An empty file gives an empty string;
// nullopt means that it could not be opened or read.
std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Percent-encodes text for use in a query: "A B" becomes "A%20B". The result is libcurl's memory
// and goes back through curl_free.
std::string escaped(const std::string& text) {
  char* e = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

// "rank R of T": the rank from the game's own record, the count of ranked
// games from the board.
std::string rank_of(const json& game, const std::string& server) {
  auto rank = game.find("rank");
  if (rank == game.end() || !rank->is_number_integer()) return "rank not known";
  Reply reply = request(server + "/api/scores?limit=1", nullptr);
  json j = parsed(reply);
  // is_object() must come first, because looking up a key in an array or a number throws. In an
  // object without "total" the lookup adds a null, which is no integer, so the count is printed as
  // "?".
  bool counted = reply.status == 200 && j.is_object() && j["total"].is_number_integer();
  return "rank " + std::to_string(rank->get<int64_t>()) + " of " +
         (counted ? std::to_string(j["total"].get<int64_t>()) : "?");
}

// Sends the game; the reply to the last try.
Reply send_game(const std::string& url, const std::string& replay, const std::string& server, const char* program) {
  Reply reply;
  for (int tries = 1;; ++tries) {
    reply = request(url, &replay);
    // Only a 503 is sent again; any other result, no reply included, goes straight back. The tenth
    // try is returned whatever it says.
    if (reply.status != 503 || tries == kSendTries) return reply;
    // Without a Retry-After the -1 becomes 1 s, 5 stays 5, and 120 is cut to 10. Nine waits at
    // most, so no more than 90 s are spent sleeping.
    long wait = std::clamp(reply.retry_after, 1L, kLongestRetryWait);
    std::printf("%s: %s; sending again in %ld s\n", program, failed_reply(reply, server).c_str(), wait);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(wait));
  }
}

int await_verdict(int64_t id, const std::string& server, const char* program) {
  std::string game_url = server + "/api/games/" + std::to_string(id);
  // Limits when another request may begin, not when it ends: one begun just inside the bound can
  // still take its own 60 s. The steady clock keeps changes to the system time out of it.
  Clock::time_point give_up = Clock::now() + kVerdictBound;
  std::string last_failure;
  for (;;) {
    Reply reply = request(game_url, nullptr);
    json j = parsed(reply);
    if (reply.status == 200 && j.is_object()) {
      std::string status = j.value("status", "");
      if (status == "verified") {
        std::printf("%s: game %lld verified: score %lld, wave %lld, %s (%s)\n", program, static_cast<long long>(id),
                    static_cast<long long>(j.value("score", int64_t{0})),
                    static_cast<long long>(j.value("wave", int64_t{0})), rank_of(j, server).c_str(), game_url.c_str());
        return 0;
      }
      if (status == "rejected") {
        print_error_line(program, "game " + std::to_string(id) + " rejected: " + j.value("reason", "no reason given"));
        return 1;
      }
      // Any other status means no verdict yet. Clearing the text keeps an earlier failure, since
      // recovered from, out of the final message.
      last_failure = "";
    } else {
      last_failure = failed_reply(reply, server);
    }
    // A server that is briefly away is asked again, within the same bound.
    if (Clock::now() + kPollEvery >= give_up) break;
    std::this_thread::sleep_for(kPollEvery);
  }
  print_error_line(
      program, "no verdict for game " + std::to_string(id) + " after " + std::to_string(kVerdictBound.count()) + " s" +
                   (last_failure.empty() ? "" : " (" + last_failure + ")") + "; it will be at " + game_url);
  return 1;
}

int submit_with_curl(const ScoreEntry& entry, int rank, const std::string& replay, const std::string& name,
                     const std::string& server, const char* program) {
  std::printf("%s: sending entry %d (score %d) to %s as '%s'\n", program, rank, entry.score, server.c_str(),
              name.c_str());
  // Flushed so that the line is seen before the request blocks.
  std::fflush(stdout);
  Reply reply = send_game(server + "/api/games?name=" + escaped(name), replay, server, program);
  json j = parsed(reply);
  // Only 202 with an integer id counts as accepted; without that id there would be nothing to ask
  // about. A 202 of another shape gets its own message, as failed_reply would call it a refusal.
  if (reply.status != 202 || !j.is_object() || !j["id"].is_number_integer()) {
    print_error_line(program, reply.status == 202 ? "the score server's reply is not one it gives: " + reply.body
                                                  : failed_reply(reply, server));
    return 1;
  }
  int64_t id = j["id"].get<int64_t>();
  std::printf("%s: game %lld %s; waiting for the server's verdict\n", program, static_cast<long long>(id),
              j.value("status", "queued").c_str());
  std::fflush(stdout);
  return await_verdict(id, server, program);
}

}  // namespace

int submit_kept_game(int rank, const std::string& name, const std::string& server, const char* program) {
  std::string url = server;
  // A server given by the caller wins; the environment is read only without one.
  if (url.empty()) {
    const char* setting = std::getenv("ZENTHARAX_SERVER");
    // getenv gives null for an unset name, and a string must not be built from null.
    url = setting ? setting : "";
  }
  if (url.empty()) {
    print_error_line(program,
                     "no score server named: give --server URL or set ZENTHARAX_SERVER=URL "
                     "(e.g. http://127.0.0.1:8080); none is built in");
    return 2;
  }
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    print_error_line(program, "the score server's URL begins with http:// or https://, not '" + url + "'");
    return 2;
  }
  while (url.ends_with("/")) url.pop_back();

  HallOfFame hall(data_directory(), error_printer(program));
  hall.load();
  if (static_cast<size_t>(rank) > hall.entries().size()) {
    print_error_line(program, "the hall of fame has " + std::to_string(hall.entries().size()) + " entries, no entry " +
                                  std::to_string(rank));
    return 1;
  }
  // Ranks count from 1, so rank 3 is index 2, and rank must be at least 1. The reference points
  // into hall, which has to stay alive while entry is used.
  const ScoreEntry& entry = hall.entries()[static_cast<size_t>(rank) - 1];
  std::string path = hall.replay_path(entry);
  std::optional<std::string> replay = read_whole(path);
  if (!replay) {
    print_error_line(program, path + ": cannot read the kept game");
    return 1;
  }
  // Wraps all use of libcurl: every handle is freed by the time submit_with_curl returns, so the
  // cleanup comes after the last of them.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int status = submit_with_curl(entry, rank, *replay, name, url, program);
  curl_global_cleanup();
  return status;
}
