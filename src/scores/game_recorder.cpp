#include "scores/game_recorder.h"

#include <algorithm>
#include <utility>

#include "replay/sound_start_print.h"
#include "replay/start_reference.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "sound/synth.h"

namespace {

// A game's replay's first lines. Packed against a fresh game's state; with
// the data files gone since the game began, the state goes in whole rather
// than not at all.
std::string opening_lines(int32_t score, const GameState& start, const std::vector<SoundStart>& opening) {
  StartReference reference;
  bool against_reference = !make_start_reference(reference);
  return game_replay_opening(score, state_bytes(start), opening, against_reference ? &reference : nullptr);
}

// The first n of v, taken out of it: moved whole when that is all of it, so
// that the end of a long game copies none of its reads.
template <typename T>
std::vector<T> take_front(std::vector<T>& v, size_t n) {
  if (n == v.size()) return std::exchange(v, {});
  std::vector<T> front(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
  v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
  return front;
}

}  // namespace

GameRecorder::GameRecorder(Platform& inner, Sink sink)
    : InputTap(inner),
      sink_(std::move(sink)),
      pass_start_(std::make_unique<GameState>()),
      game_start_(std::make_unique<GameState>()) {}

void GameRecorder::read(const ReplayEntry& entry) { entries_.push_back(entry); }

void GameRecorder::sound_started(const SoundStart& start) { sounds_.push_back({polls(), start}); }

void GameRecorder::pass_starts() {
  in_pass_ = true;
  // Between games only this pass's reads are kept: a game begun in it
  // begins with them.
  if (!playing_) {
    entries_.clear();
    sounds_.clear();
  }
  *pass_start_ = game;
  pass_start_polls_ = polls();
  pass_start_entries_ = entries_.size();
  pass_start_sounds_ = sounds_.size();
  pass_start_us_ = inner().now_us();
  pass_start_ms_ = inner().ticks();
  pass_start_sounding_ = sounding_now();
  if (starts_with_next_pass_) {
    starts_with_next_pass_ = false;
    begin_at_pass_start(true);
  }
  if (playing_) write_lines_so_far();
}

void GameRecorder::write_lines_so_far() {
  if (!lines_) return;
  // A read between passes (a voice's level) is of the poll to come, which
  // has not ended: it is written with that poll's lines.
  size_t complete = pass_start_entries_;
  while (complete > lines_written_.entries && entries_[complete - 1].poll >= pass_start_polls_) --complete;
  GameLines piece;
  write_replay_body(entries_, clock_, game_start_polls_, complete, pass_start_polls_, lines_written_, piece.text);
  piece.polls = pass_start_polls_ - game_start_polls_;
  lines_(std::move(piece));
}

void GameRecorder::poll_ended() {
  if (playing_ && !clock_.empty() && polls() - clock_.back().polls >= kClockReadingPolls) {
    clock_.push_back({polls(), inner().ticks()});
  }
}

void GameRecorder::game_starts(const std::string& daily) {
  if (!in_pass_) {
    daily_ = daily;
    // Begun before the passes (after the title screen): the game's first
    // pass starts from the state new_game leaves, and the sounds it starts
    // from here open the game.
    sounds_.clear();
    starts_with_next_pass_ = true;
    playing_ = true;
    return;
  }
  if (playing_ && !game_over(*pass_start_)) {
    finish({*pass_start_, pass_start_polls_, pass_start_entries_, pass_start_sounds_});
  }
  daily_ = daily;
  begin_at_pass_start();
}

void GameRecorder::begin_at_pass_start(bool with_opening) {
  *game_start_ = *pass_start_;
  game_start_polls_ = pass_start_polls_;
  game_start_us_ = pass_start_us_;
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(pass_start_entries_));
  pass_start_entries_ = 0;
  opening_.clear();
  clock_.assign(1, {game_start_polls_, pass_start_ms_});
  if (with_opening) {
    for (size_t i = 0; i < pass_start_sounds_; ++i) opening_.push_back(sounds_[i].start);
  } else {
    // Begun in a pass, over what the game before it left sounding.
    opening_.assign(pass_start_sounding_.starts, pass_start_sounding_.starts + pass_start_sounding_.count);
  }
  sounds_.erase(sounds_.begin(), sounds_.begin() + static_cast<std::ptrdiff_t>(pass_start_sounds_));
  pass_start_sounds_ = 0;
  playing_ = true;
  lines_written_ = {};
  if (lines_) {
    GameLines piece;
    piece.begins = true;
    piece.text = opening_lines(0, *game_start_, opening_);
    piece.daily = daily_;
    lines_(std::move(piece));
  }
}

void GameRecorder::pass_ends() {
  in_pass_ = false;
  if (playing_ && game_over()) {
    finish({game, polls(), entries_.size(), sounds_.size()});
    entries_.clear();
    sounds_.clear();
  }
}

void GameRecorder::run_ends() {
  if (playing_ && !starts_with_next_pass_) finish({game, polls(), entries_.size(), sounds_.size()});
  playing_ = false;
  entries_.clear();
  sounds_.clear();
}

FinishedGame GameRecorder::ended_at(const End& end) {
  FinishedGame done;
  done.score = end.state.score;
  done.wave = end.state.wave;
  done.play_ms = static_cast<int64_t>((inner().now_us() - game_start_us_) / 1000);
  done.first_poll = game_start_polls_;
  done.start = std::make_shared<const GameState>(*game_start_);
  done.end = std::make_shared<const GameState>(end.state);
  done.polls = end.polls - game_start_polls_;
  done.daily = daily_;
  return done;
}

bool GameRecorder::hand_over_so_far() {
  if (!playing_ || starts_with_next_pass_ || !in_pass_) return false;
  FinishedGame done = ended_at({*pass_start_, pass_start_polls_, pass_start_entries_, pass_start_sounds_});
  const auto entries = static_cast<std::ptrdiff_t>(pass_start_entries_);
  const auto sounds = static_cast<std::ptrdiff_t>(pass_start_sounds_);
  done.entries.assign(entries_.begin(), entries_.begin() + entries);
  done.sounds.assign(sounds_.begin(), sounds_.begin() + sounds);
  done.opening = opening_;
  for (const Replay::FlushClock& c : clock_) {
    if (c.polls <= pass_start_polls_) done.clock.push_back(c);
  }
  done.clock.push_back({pass_start_polls_, pass_start_ms_});
  sink_(std::move(done));
  return true;
}

void GameRecorder::finish(const End& end) {
  playing_ = false;
  FinishedGame done = ended_at(end);
  done.entries = take_front(entries_, end.entries);
  done.sounds = take_front(sounds_, end.sounds);
  done.opening = std::exchange(opening_, {});
  done.clock = std::exchange(clock_, {});
  // Read after its end (in the pass that began the next game) is not its.
  std::erase_if(done.clock, [&](const Replay::FlushClock& c) { return c.polls > end.polls; });
  done.clock.push_back({end.polls, end.polls == pass_start_polls_ ? pass_start_ms_ : inner().ticks()});
  pass_start_entries_ -= std::min(pass_start_entries_, end.entries);
  pass_start_sounds_ -= std::min(pass_start_sounds_, end.sounds);
  if (lines_) {
    GameLines piece;
    piece.ends = true;
    piece.text = done.replay_rest(lines_written_);
    piece.polls = done.polls;
    piece.score = done.score;
    lines_(std::move(piece));
  }
  sink_(std::move(done));
}

std::string FinishedGame::replay_text() const { return opening_lines(score, *start, opening) + replay_rest({}); }

std::string FinishedGame::replay_rest(ReplayBodyWritten written) const {
  std::string text;
  write_replay_body(entries, clock, first_poll, entries.size(), first_poll + polls, written, text);
  SoundStartPrint prints;
  for (const SoundStart& s : opening) prints.add(0, s);
  for (const PolledSound& s : sounds) prints.add(s.poll - first_poll, s.start);
  return text + replay_final_line(polls, {hash_game_state(*end), hash_frame(*end), prints.value()});
}
