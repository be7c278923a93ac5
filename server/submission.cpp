/*
 * Turns a posted replay into a queued game and an HTTP-style answer. The body is parsed and
 * written out again in one canonical form, checked against the daily calendar if there is one,
 * hashed, and handed to storage, which tells a new game from a repeat or a full queue. Faults in
 * the game give 400, while a full queue or a storage failure gives 503 with a wait before trying
 * again. The start reference is built in the constructor, before any game can be read against it.
 */
#include "submission.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "board_json.h"
#include "replay/replay_file.h"
#include "verification.h"

namespace {

std::string error_text(const std::string& why) { return json_text({{"error", why}}); }

}  // namespace

// Spaces are trimmed at the ends only, and the length is measured afterwards. A tab is not
// trimmed, so it refuses the name.
std::optional<std::string> checked_name(std::string_view raw) {
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  if (raw.empty() || raw.size() > kMaxNameLength) return std::nullopt;
  for (char c : raw) {
    // Bytes above 127 are refused whether char is signed or not: they are then either negative or
    // over 126.
    if (c < 32 || c > 126) return std::nullopt;
  }
  return std::string(raw);
}

// The first fault found is returned with an empty text; callers must look at fault before using
// the rest.
CanonicalGame canonical_game(std::string_view body, const StartReference& reference) {
  if (body.empty()) return {"", "an empty body: the replay of a kept game is expected"};
  Replay replay;
  if (auto error = parse_replay(body, replay, given_start_reference(reference))) {
    return {"", "line " + std::to_string(error->line) + ": " + error->what};
  }
  if (!replay.header.of_one_game()) return {"", "not the replay of one kept game (its header has no start state)"};
  if (!replay.complete) return {"", "cut short: the replay does not end with its final line"};
  if (replay.polls > kMaxVerifiedPasses) {
    return {"", "a game of " + std::to_string(replay.polls) + " passes; at most " + std::to_string(kMaxVerifiedPasses) +
                    " (10 hours) are taken"};
  }
  // Braces evaluate left to right, so the text is written from the replay before its start state
  // is moved out.
  return {written_game_replay(replay, &reference), "", std::move(replay.start_state), replay.polls};
}

// SHA-256 gives 32 bytes, hence 64 characters, high half first: the byte 0xA7 becomes "a7".
std::string content_hash(std::string_view body) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(body.data(), body.size(), digest, &size, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

SubmissionDesk::SubmissionDesk(Storage& storage, QueueBounds bounds, DailyCalendar* daily)
    : storage_(storage), bounds_(bounds), daily_(daily) {
  // Without the reference no replay can be judged, so construction fails instead of each later
  // submission.
  if (auto why = make_start_reference(reference_)) throw std::runtime_error("the game's data files: " + *why);
}

SubmissionAnswer SubmissionDesk::submit(const std::string& name, const std::string& address, std::string_view body,
                                        const std::optional<DailyDay>& day) {
  CanonicalGame game = canonical_game(body, reference_);
  if (!game.fault.empty()) return {400, error_text(game.fault)};
  DailyEntry daily;
  // Without a calendar, daily stays empty: nothing is refused here and the game is stored with no
  // day.
  if (daily_) daily = daily_->entry_of(game.start_state, game.passes, day);
  if (!daily.refusal.empty()) return {400, error_text(daily.refusal)};
  try {
    // Taken before game.text is moved into storage, and over the rewritten text, so bodies that
    // come out the same get one hash.
    std::string hash = content_hash(game.text);
    std::optional<int32_t> day_number;
    if (daily.day) day_number = daily.day->number;
    Submitted submitted = storage_.submit({name, hash, std::move(game.text), address, day_number}, bounds_);
    // Waiting games leave as they are verified: a few seconds make room.
    constexpr int kRoomSeconds = 10;
    if (submitted.full == Submitted::Full::address) {
      return {503,
              error_text("this address has " + std::to_string(bounds_.per_address) +
                         " games waiting to be verified: send more once they are"),
              kRoomSeconds};
    }
    if (submitted.full == Submitted::Full::queue) {
      return {503, error_text("the queue of games to verify is full: try again later"), kRoomSeconds};
    }
    std::string status = "queued";
    if (submitted.already_there) {
      // A repeated game may have its verdict already, so its present status is read; if no record
      // is found, "queued" stands.
      if (std::optional<GameRecord> g = storage_.game(submitted.id)) status = status_name(g->status);
    }
    return {202, json_text({{"id", submitted.id}, {"status", status}}), 0, submitted.id};
  } catch (const StorageError& e) {
    // Covers the status read too: the game may be stored by then, and sending it again is met by
    // already_there.
    return unavailable(e);
  }
}

SubmissionAnswer unavailable(const StorageError& e) {
  return {503, error_text(std::string("the database is not available, try again: ") + e.what()), 1};
}
