// Replays a recorded run: every key event, clock reading and voice level the
// game reads comes from the replay, so the run goes exactly as it went. The
// keyboard underneath is read too, but only the display-mode keys (applied
// straight to the platform, outside the game) and Escape (which ends the
// replay early) count. A file cut short is followed up to its last flush;
// then the run is ended the same way. A live game's replay grows as it is
// played: its runner plays a pass only once the lines for it have come.
#pragma once

#include <string>

#include "platform/forwarding_platform.h"
#include "replay/replay_file.h"
#include "replay/sound_start_print.h"

class ReplayingPlatform : public ForwardingPlatform {
 public:
  ReplayingPlatform(Platform& inner, const Replay& replay);

  bool poll_event(KeyEvent& event) override;
  uint32_t game_ticks() override;
  int32_t game_voice_level(int32_t voice, int32_t level) override;
  void game_sound_start(const SoundStart& start) override;

  // After the run: was it stopped by the viewer's Escape?
  bool left_early() const { return left_early_; }
  // After the run: did it reach the end of a file cut short?
  bool ran_out() const { return ran_out_; }
  // After the run: empty if it read exactly what was recorded and made the
  // same number of polls; else what went differently, starting with the
  // line where it did.
  std::string departure() const;
  int32_t polls() const { return polls_; }
  // Still reading the recording: not stopped by the viewer, not past the
  // end of a file cut short, not gone another way.
  bool following() const { return !left_early_ && !ran_out_ && departure_.empty(); }
  // The run found itself off the recording (what, starting with where): the
  // first departure is the one told, and every poll from here on hands out
  // Escape.
  void depart(std::string what);
  // The viewer's keys read between passes, as a pass's poll reads them
  // (a watcher waiting for the player).
  void read_viewer_keys();
  // The sound starts' fingerprint so far, of the polls as the recording counts them.
  uint64_t starts() const { return starts_.value(); }

 private:
  const ReplayEntry* take(ReplayKind kind, int32_t code);
  void check_for_the_cut();

  const Replay& replay_;
  size_t next_ = 0;
  int32_t polls_ = 0;
  SoundStartPrint starts_;
  bool poll_open_ = false;
  bool escape_given_ = false;
  bool left_early_ = false;
  bool ran_out_ = false;
  std::string departure_;
};
