// Records a run: hands every call on to the platform underneath and writes
// each input the game read (key events poll by poll, clock and voice
// readings) to a replay file as it goes.
//
// What it gathers goes to the file, with a flush line that carries the
// clock as it reads then, at the end of the
// first poll a second after the last flush and at the end of the poll in
// which a pause or a game over begins; so after a kill or a crash the file
// still holds the run up to then. A write that fails is reported at once,
// and the run goes on without recording.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "replay/input_tap.h"
#include "replay/replay_file.h"
#include "replay/sound_start_print.h"

class RecordingPlatform : public InputTap {
 public:
  static constexpr uint64_t kFlushPeriodUs = 1000000;

  // out, with its header written, stays the caller's to close; a failure
  // is handed to warn as "NAME: cannot be written: WHY; ...". If out is the
  // temporary file of that name, it is renamed to name at the first flush,
  // once the run has begun: an older file there is left as it was by a
  // run that never starts.
  using Warn = std::function<void(const std::string& line)>;
  RecordingPlatform(Platform& inner, std::FILE* out, std::string name, Warn warn, std::string temporary = "");

  // Writes the rest and the final line with the run's fingerprints as they
  // are now.
  void finish();
  // Did a write fail, so that the file holds only part of the run?
  bool failed() const { return failed_; }

 private:
  void read(const ReplayEntry& entry) override;
  void sound_started(const SoundStart& start) override;
  // Writes what is gathered when a flush is due.
  void poll_ended() override;
  // Hands text and what is pending to the file, and makes sure it got there.
  void write_through(const std::string& last_line);
  void fail(const std::string& why);

  std::FILE* out_;
  std::string name_;
  std::string temporary_;  // until it is renamed to name_
  Warn warn_;
  std::string pending_;
  SoundStartPrint starts_;
  uint64_t last_flush_us_ = 0;
  bool was_paused_ = false;
  bool was_over_ = false;
  bool failed_ = false;
};
