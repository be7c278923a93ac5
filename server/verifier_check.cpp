/*
 * Plays one short game by running the real program on a fake platform, then hands its text to the
 * verifier process and compares the returned score with the one in the game's header. The key
 * script runs after each poll and reads the same global game state that the program changes, so
 * the run holds the in-process mutex from start to end.
 */
#include "verifier_check.h"

#include <memory>

#include "app/program.h"
#include "in_process_game.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "replay/replay_file.h"
#include "state/game_state.h"
#include "worker.h"

namespace {

constexpr int kPassesInPlay = 180;

struct Script {
  FakePlatform& fake;
  int began_at = -1;  // the poll at which the game was seen in play
};

// Through the screens before play as a player goes (continue, then start),
// a few seconds of play, then Escape until the run ends.
void next_keys(int poll, void* context) {
  auto& script = *static_cast<Script*>(context);
  int next = poll + 1;
  // Until next_bonus_score is set, a key goes down every tenth poll: poll 9 taps C for poll 10,
  // poll 19 taps Space for poll 20.
  if (script.began_at < 0) {
    if (game.next_bonus_score != 0) {
      script.began_at = poll;
    } else if (next % 10 == 0) {
      script.fake.tap(next, next % 20 == 0 ? key::kSpace : key::kC);
    }
    return;
  }
  // If play was seen at poll 50, Escape is pressed for poll 230, then pressed and released for
  // each poll from 231 on.
  if (next >= script.began_at + kPassesInPlay) script.fake.press(next, key::kEscape);
  if (next > script.began_at + kPassesInPlay) script.fake.release(next, key::kEscape);
}

}  // namespace

std::string genuine_game() {
  std::lock_guard lock(in_process_game_mutex());
  FakePlatform fake;
  fake.log_calls = false;
  fake.copy_to_surface = false;
  Script script{fake};
  fake.after_poll = next_keys;
  fake.after_poll_context = &script;
  std::string kept;
  RunExtras extras;
  extras.keep_game = [&kept](FinishedGame&& done) {
    if (kept.empty()) kept = done.replay_text();
  };
  run_program(fake, extras);
  return kept;
}

std::optional<std::string> verifier_fault(const VerifierLimits& limits) {
  std::string game_text = genuine_game();
  Replay made;
  // parse_replay returns an error when it fails, so a true result here means the text did not
  // parse.
  if (game_text.empty() || parse_replay(game_text, made)) {
    return "no game could be made to check the verifier with (are the game's data files beside the server?)";
  }
  VerifiedResult r = verdict_of(run_verifier(limits, game_text));
  if (!r.verified) return "the verifier " + limits.program + " does not verify a genuine game: " + r.reason;
  if (r.score != made.header.score) {
    return "the verifier " + limits.program + " gives a genuine game of score " + std::to_string(made.header.score) +
           " the score " + std::to_string(r.score);
  }
  return std::nullopt;
}
