// Keeps the replay of the game in play, in memory: from the state at the
// start of the pass in which the game began, every input it read (as a
// recording does), up to its end. Nothing is kept of the games before it.
//
// The main loop tells it where each pass starts and ends and when a game
// begins; it sees a game end itself when the last ship is lost, and is told
// of the others (a new game begun in play, the end of the run).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "replay/input_tap.h"
#include "replay/replay_file.h"
#include "sound/synth.h"
#include "state/game_state.h"

// A sound started in the poll of that number.
struct PolledSound {
  int32_t poll;
  SoundStart start;
};

// A game that has ended: what its replay is made of, copied out on the game
// thread as it ended (cheap: two states and its reads), and made into the
// replay's text by replay_text() wherever the game is kept, off that thread.
struct FinishedGame {
  int32_t score = 0;
  int32_t wave = 0;
  int64_t play_ms = 0;                     // real time from its first pass to its end
  int32_t first_poll = 0;                  // the run's polls ended before its first pass
  std::shared_ptr<const GameState> start;  // as its first pass began
  std::shared_ptr<const GameState> end;    // as its last pass ended
  int32_t polls = 0;                       // the polls of its passes
  // In the run's poll numbers: the replay counts them from first_poll.
  std::vector<ReplayEntry> entries;
  std::vector<PolledSound> sounds;
  // What its replay starts before its first pass. Begun from the title
  // screen: the sounds new_game started before that pass. Begun in a pass
  // (F12, Space after a game over): what was sounding as that pass began,
  // the last game's noise or sample going on under the new game's notes.
  std::vector<SoundStart> opening;
  // The daily challenge it played: its day (YYYY-MM-DD) or its seed's
  // number; empty for an ordinary game.
  std::string daily;
  // The clock as the recorder read it (not the game), in the run's poll
  // numbers: as the game began, every kClockReadingPolls polls and as it
  // ended; its replay holds them on flush lines. Read as ticks(), which is
  // the game's clock on every platform but, unlike game_ticks(), no input a
  // recording around this one would take for the game's.
  std::vector<Replay::FlushClock> clock;

  // The whole replay file.
  std::string replay_text() const;
  // Its lines past those written (what was sent of it as it was played),
  // the final line last.
  std::string replay_rest(ReplayBodyWritten written) const;
};

// A piece of the replay of the game in play, handed out as it is written,
// for a game sent as it is played: whole lines, in order. A game's pieces
// put together are its replay_text() with score=0 in its header, the score
// not being known before its end.
struct GameLines {
  bool begins = false;  // its first piece: the header, start and opening lines
  bool ends = false;    // its last: the final line last
  std::string text;
  int32_t polls = 0;  // its polls whose lines are all written (at its end, all)
  int32_t score = 0;  // at its end
  std::string daily;  // at its beginning, as FinishedGame::daily
};

class GameRecorder : public InputTap {
 public:
  // A second of play at 60 passes a second.
  static constexpr int32_t kClockReadingPolls = 60;
  using Sink = std::function<void(FinishedGame&&)>;
  using LinesSink = std::function<void(GameLines&&)>;
  GameRecorder(Platform& inner, Sink sink);

  // Every game from here on is handed to lines as it is written, a piece
  // as it begins, one at the start of each of its passes (the lines of the
  // passes before) and one as it ends, before it goes to the sink.
  void write_lines_to(LinesSink lines) { lines_ = std::move(lines); }

  void pass_starts();
  // Right before new_game(): a game in play ends where this pass began.
  // daily marks a game of the daily challenge (see FinishedGame::daily).
  void game_starts(const std::string& daily = "");
  // The last ship lost in this pass ends the game here.
  void pass_ends();
  // The run stops: a game still in play ends now.
  void run_ends();
  // The game in play, as it stood where this pass began, handed to the sink
  // as if it had ended there, for a run that may be cut off now (a browser
  // closing the page); it plays on, and is handed over again when it ends.
  // Whether there was one.
  bool hand_over_so_far();

  // What the game in play holds now, for the measurements.
  size_t entries_kept() const { return entries_.size(); }

 private:
  void read(const ReplayEntry& entry) override;
  void sound_started(const SoundStart& start) override;
  // Reads the clock for the game in play when it is due.
  void poll_ended() override;
  // From the title screen, the sounds so far open the game.
  void begin_at_pass_start(bool with_opening = false);
  // Where a game ends: its state, and the polls, entries and sound starts up to there.
  struct End {
    const GameState& state;
    int32_t polls;
    size_t entries;
    size_t sounds;
  };
  void finish(const End& end);
  // What every ended game takes from where it ended, but its reads, sounds
  // and clock readings.
  FinishedGame ended_at(const End& end);

  // The game in play's lines written up to where this pass began.
  void write_lines_so_far();

  Sink sink_;
  LinesSink lines_;
  ReplayBodyWritten lines_written_;        // of the game in play
  std::vector<ReplayEntry> entries_;       // of the game in play; poll numbers of the run
  std::vector<PolledSound> sounds_;        // likewise
  std::vector<SoundStart> opening_;        // of the game in play
  std::vector<Replay::FlushClock> clock_;  // likewise
  // The state, polls and entries when this pass began.
  std::unique_ptr<GameState> pass_start_;
  int32_t pass_start_polls_ = 0;
  size_t pass_start_entries_ = 0;
  size_t pass_start_sounds_ = 0;
  uint64_t pass_start_us_ = 0;
  uint32_t pass_start_ms_ = 0;  // the clock the game reads
  SoundingNow pass_start_sounding_;
  bool in_pass_ = false;
  // The game in play, if one is: where it began.
  std::unique_ptr<GameState> game_start_;
  int32_t game_start_polls_ = 0;
  uint64_t game_start_us_ = 0;
  bool playing_ = false;
  bool starts_with_next_pass_ = false;
  std::string daily_;  // of the game in play
};
