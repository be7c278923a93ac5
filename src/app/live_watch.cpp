#include "app/live_watch.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/error_lines.h"
#include "app/program.h"
#include "app/replay_runs.h"
#include "gfx/text.h"
#include "platform/forwarding_platform.h"
#include "replay/live_replay.h"
#include "replay/replaying_platform.h"
#include "screens/notice.h"
#include "state/game_state.h"

namespace {

// Lines taken a frame at most: a late watcher's backlog comes in over a few
// frames rather than holding one.
constexpr int kMostLinesAFrame = 4096;
// How long the end stays said in the frame: two seconds.
constexpr int kEndFrames = 120;

// The display of a watch: passes run to catch up are not shown (nor paced),
// and the last frame shown is kept to wait on.
class WatchDisplay : public ForwardingPlatform {
 public:
  explicit WatchDisplay(Platform& inner) : ForwardingPlatform(inner), last_(kScreenWidth * kScreenHeight, 0) {}
  void hide(bool hidden) { hidden_ = hidden; }
  const uint8_t* last_frame() const { return last_.data(); }

  void present(const uint8_t* frame) override {
    if (hidden_) return;
    std::memcpy(last_.data(), frame, last_.size());
    inner().present(frame);
  }
  void fill(uint8_t colour) override {
    if (!hidden_) inner().fill(colour);
  }
  void sleep_us(uint64_t us) override {
    if (!hidden_) inner().sleep_us(us);
  }

 private:
  std::vector<uint8_t> last_;
  bool hidden_ = false;
};

}  // namespace

int run_live_watch(Platform& p, LiveSource& source, const std::string& what, const char* program) {
  LiveReplay live;
  ReplayingPlatform replayer(p, live.replay());
  WatchDisplay display(replayer);
  LivePace pace;
  std::string fault;
  ReplayOutcome outcome;
  auto take_lines = [&] {
    std::string line;
    for (int i = 0; fault.empty() && i < kMostLinesAFrame && source.next_line(line); ++i) {
      if (auto error = live.add_line(line)) fault = located(what, *error);
    }
  };
  // Waits a frame on the last one shown, the viewer's keys read.
  auto wait_a_frame = [&](const char* notice) {
    replayer.read_viewer_keys();
    present_with_notice(display.last_frame(), notice);
  };
  int status = run_on_platform(display, "ZENTHARAX  " + what, [&] {
    // The font, for the notice, before the game's start state brings its own.
    load_font();
    while (!live.ready()) {
      take_lines();
      if (!fault.empty() || live.ready() || !source.ended().empty()) break;
      wait_a_frame(kWaitingForThePlayer);
      if (!replayer.following()) {
        outcome.left_early = true;
        return;
      }
    }
    if (!live.ready()) return;
    begin_kept_game(live.replay());
    while (replayer.following()) {
      take_lines();
      if (!fault.empty()) return;
      bool over = live.ended() || !source.ended().empty();
      int passes = pace.passes(replayer.polls(), live.playable_passes(over), over);
      if (passes == 0) {
        if (over) break;  // all there is has been played
        wait_a_frame(kWaitingForThePlayer);
        continue;
      }
      for (int i = 0; i < passes && replayer.following(); ++i) {
        display.hide(i + 1 < passes);
        play_kept_pass(replayer, live.replay());
      }
      display.hide(false);
    }
    outcome = judge_replay(replayer, live.replay(), 0, false);
    if (outcome.left_early) return;
    // The end said in the frame too, for a while or until Escape.
    const char* end = !outcome.mismatch.empty() ? "not the player's fingerprints"
                      : live.ended()            ? "ended on the player's fingerprints"
                                                : "the player's game has stopped";
    for (int frame = 0; frame < kEndFrames && replayer.following(); ++frame) wait_a_frame(end);
  });
  if (!fault.empty()) {
    print_error_line(program, fault);
    return 1;
  }
  if (status != 0) return status;
  if (outcome.left_early) {
    std::printf("%s: %s: left at poll %" PRId32 ", before the game's end\n", program, what.c_str(), replayer.polls());
    std::fflush(stdout);
    return 0;
  }
  if (!outcome.mismatch.empty()) {
    print_error_line(program, what + ": " + outcome.mismatch);
    return 1;
  }
  if (!live.ended()) {
    print_error_line(program, what + ": " + source.ended() + "; watched to poll " + std::to_string(replayer.polls()) +
                                  ", without the player's fingerprints");
    return 1;
  }
  std::printf("%s: %s: the game ended on the player's fingerprints, %s\n", program, what.c_str(),
              fingerprint_words(live.replay()).c_str());
  std::fflush(stdout);
  return 0;
}
