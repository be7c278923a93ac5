// What the server checks of a submission itself, before any verifier sees
// it, and how it is taken: the player's name, the body's bounds, the kept
// game in its one written form, and the answer the client gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daily_calendar.h"
#include "replay/start_reference.h"
#include "storage.h"

constexpr size_t kMaxSubmissionBytes = 4 * 1024 * 1024;
constexpr size_t kMaxNameLength = 16;

// The name trimmed of spaces at both ends: 1 to 16 printable ASCII
// characters, else nothing.
std::optional<std::string> checked_name(std::string_view raw);

// A submitted body as the server keeps it: the kept game parsed and written
// back by the game's own writer, so that every byte variant of one game
// (other line ends, leading zeros, flush lines, its start state packed
// another way) is one text; or why the body is no kept game.
struct CanonicalGame {
  std::string text;
  std::string fault;  // empty when text holds the game
  std::vector<uint8_t> start_state{};
  int32_t passes = 0;
};
CanonicalGame canonical_game(std::string_view body, const StartReference& reference);

// The body's SHA-256 as 64 lowercase hex digits: a game's identity, taken
// of its canonical form.
std::string content_hash(std::string_view body);

// What the client is answered: the status, the body (JSON text), and the
// headers that go with them.
struct SubmissionAnswer {
  int status = 202;
  std::string body;
  int retry_after_seconds = 0;  // a Retry-After header when above 0
  int64_t id = 0;               // a Location header when above 0
};

// Takes submissions into one storage. Makes the fresh game's state that
// start states are packed against from the data files at once: throws
// std::runtime_error with the reason if they cannot be read.
class SubmissionDesk {
 public:
  // daily, given, knows the daily challenge's games among those sent.
  explicit SubmissionDesk(Storage& storage, QueueBounds bounds = {}, DailyCalendar* daily = nullptr);

  // A named body from the client at that address: 202 with the game's id
  // and status (a copy of a game already there gets that game's), 400 with
  // the reason for what is no kept game, 503 with Retry-After when the
  // queue has no room for it (the address's share, or in all) or the
  // database cannot take it. A game of the daily challenge goes on its
  // day's board too, or is refused (400) with the reason its day gives;
  // day, given, is the day its sender means it for.
  SubmissionAnswer submit(const std::string& name, const std::string& address, std::string_view body,
                          const std::optional<DailyDay>& day = std::nullopt);

 private:
  Storage& storage_;
  QueueBounds bounds_;
  DailyCalendar* daily_;
  StartReference reference_;
};

// The 503 for a database that is away or refused the work.
SubmissionAnswer unavailable(const StorageError& e);
