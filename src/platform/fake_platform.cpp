/*
 * Plays the platform's part in memory. Time is clock_us_, which only advance_us moves; each move
 * also runs the audio callbacks that have come due, on the calling thread. present and fill both
 * end in flip, which counts the frame and waits for the display tick. The guarded audio bytes are
 * copied when the lock is released and after a driven callback, then compared at the next lock or
 * callback, so a difference means a change made outside both.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/scaled_picture.h"

bool FakePlatform::init() {
  note("init");
  return !fail_init;
}

bool FakePlatform::open_audio(const AudioRequest& request) {
  note("open_audio");
  if (fail_audio) return false;
  audio = request;
  audio_open = true;
  audio_paused = true;
  return true;
}

void FakePlatform::pause_audio(bool paused) {
  note(paused ? "pause_audio 1" : "pause_audio 0");
  // Only the step from paused to playing restarts the buffer count; unpausing twice changes
  // nothing.
  if (audio_paused && !paused) {
    audio_start_us_ = clock_us_;
    audio_buffers_ = 0;
  }
  audio_paused = paused;
}

void FakePlatform::close_audio() {
  note("close_audio");
  audio_open = false;
}

void FakePlatform::lock_audio() {
  // Only the outermost lock compares: at a nested one, changes made under the lock would look like
  // faults.
  if (lock_depth == 0) check_audio_state();
  ++lock_depth;
  ++locks_taken;
}

void FakePlatform::unlock_audio() {
  --lock_depth;
  if (lock_depth == 0) snapshot_audio_state();
}

void FakePlatform::guard_audio_state(const void* data, size_t size) {
  // The address is kept, so the bytes must outlive their use here; a later call replaces the
  // earlier guard.
  guarded_ = static_cast<const uint8_t*>(data);
  guarded_copy_.resize(size);
  snapshot_audio_state();
}

void FakePlatform::snapshot_audio_state() {
  if (guarded_ != nullptr) std::memcpy(guarded_copy_.data(), guarded_, guarded_copy_.size());
}

void FakePlatform::check_audio_state() {
  if (guarded_ == nullptr || !audio_fault.empty()) return;
  if (std::memcmp(guarded_copy_.data(), guarded_, guarded_copy_.size()) == 0) return;
  for (size_t i = 0; i < guarded_copy_.size(); ++i) {
    if (guarded_copy_[i] != guarded_[i]) {
      audio_fault = "byte " + std::to_string(i) + " of the audio state changed without the audio lock";
      break;
    }
  }
}

bool FakePlatform::set_video_mode(const VideoMode& mode) {
  note("set_video_mode " + std::to_string(mode.width) + "x" + std::to_string(mode.height) +
       (mode.fullscreen ? " fullscreen" : " window") + (mode.double_buffered ? " doublebuf" : ""));
  // Calls are counted from 0, failed ones included, so the default of -1 matches none. A failed
  // call leaves modes and surface as they were.
  if (video_calls_++ == fail_video_call) return false;
  modes.push_back(mode);
  // The pitch may grow to the mode's width but does not shrink again.
  pitch = std::max(pitch, mode.width);
  surface.assign(static_cast<size_t>(pitch) * static_cast<size_t>(mode.height), 0);
  return true;
}

void FakePlatform::present(const uint8_t* frame) {
  note("present");
  // Copied row by row, as the pitch may be wider than the picture. The surface is empty until
  // set_video_mode succeeds, so that has to come first.
  if (copy_to_surface) {
    for (int y = 0; y < kPictureRows; ++y)
      std::memcpy(&surface[static_cast<size_t>(y) * static_cast<size_t>(pitch)], frame + y * kPictureWidth,
                  kPictureWidth);
  }
  if (keep_frames) frames.emplace_back(frame, frame + kPictureRows * kPictureWidth);
  flip();
}

void FakePlatform::fill(uint8_t colour) {
  note("fill");
  for (int y = 0; y < kPictureRows; ++y)
    std::memset(&surface[static_cast<size_t>(y) * static_cast<size_t>(pitch)], colour, kPictureWidth);
  if (keep_frames) frames.emplace_back(kPictureRows * kPictureWidth, colour);
  flip();
}

void FakePlatform::flip() {
  ++presents;
  wait_for_display_tick();
}

void FakePlatform::advance_us(uint64_t us) {
  // The clock jumps first: a callback run from here reads the time at the end of the step.
  clock_us_ += us;
  run_audio_until_now();
}

void FakePlatform::run_audio_until_now() {
  if (!drive_audio || !audio_open || audio_paused) return;
  const int samples = audio->samples;
  audio_buffer_.resize(static_cast<size_t>(samples));
  // Due times come from the total count, so rounding does not add up: 1024 samples at 22050 Hz
  // fall due at 46439 us, then at 92879 us.
  const auto samples_us = static_cast<uint64_t>(samples) * 1000000;
  const auto frequency = static_cast<uint64_t>(audio->frequency);
  // Buffer n is due once n + 1 buffers' worth of time has passed.
  while ((audio_buffers_ + 1) * samples_us / frequency <= clock_us_ - audio_start_us_) {
    // Compared before the callback, which may change the bytes itself, and copied again after it.
    check_audio_state();
    audio->callback(audio->user_data, audio_buffer_.data(), samples);
    snapshot_audio_state();
    if (after_audio) after_audio(audio_buffer_.data(), samples, after_audio_context);
    ++audio_buffers_;
  }
}

bool FakePlatform::poll_event(KeyEvent& event) {
  // One poll spans several calls, up to the one that returns false: a tap in poll 0 gives true,
  // true, false.
  auto it = script_.find(polls);
  if (it != script_.end() && next_event_ < it->second.size()) {
    event = it->second[next_event_++];
    return true;
  }
  // The queue is empty: this poll is over.
  if (it != script_.end()) script_.erase(it);
  next_event_ = 0;
  // polls already names the next poll when after_poll runs, so events it adds under that number
  // are still handed out.
  int finished = polls++;
  if (after_poll) after_poll(finished, after_poll_context);
  return false;
}

void FakePlatform::sleep_us(uint64_t us) { advance_us(us); }
