#include "app/live_play.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "app/error_lines.h"
#include "app/live_sender.h"
#include "app/score_submission.h"
#include "net/net_client.h"
#include "platform/forwarding_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

// After the run: the last game's lines sent and its verdict awaited, past
// the verdict's own bound only by a margin for the lines.
constexpr std::chrono::seconds kFinishBound{150};
constexpr std::chrono::milliseconds kFinishPoll{100};

// The network looked at, at every poll, and the caption told what it says.
class LivePlatform : public ForwardingPlatform {
 public:
  LivePlatform(Platform& inner, NetClient& net, LiveSender& sender)
      : ForwardingPlatform(inner), net_(net), sender_(sender) {}

  bool poll_event(KeyEvent& event) override {
    // Once a poll: its first call, before the events it hands out.
    if (!polling_) pump(std::chrono::milliseconds(0));
    polling_ = inner().poll_event(event);
    return polling_;
  }

  void set_caption(const std::string& caption) override {
    base_ = caption;
    shown_.clear();
    show_note();
  }

  // Answers taken (waiting up to wait for the first), then what is due sent.
  void pump(std::chrono::milliseconds wait) {
    for (std::optional<NetAnswer> answer = net_.next(wait); answer; answer = net_.next(std::chrono::milliseconds(0))) {
      sender_.answered(*answer, Clock::now());
    }
    sender_.step(Clock::now());
    show_note();
  }

 private:
  void show_note() {
    std::string note = sender_.caption_note();
    std::string caption = (base_.empty() ? std::string("ZENTHARAX") : base_) + (note.empty() ? "" : " - " + note);
    if (caption == shown_) return;
    shown_ = caption;
    inner().set_caption(caption);
  }

  NetClient& net_;
  LiveSender& sender_;
  bool polling_ = false;
  std::string base_;
  std::string shown_;
};

}  // namespace

int play_live(Platform& p, const std::string& server, const std::string& name, const char* program,
              const LiveRun& run) {
  std::optional<std::string> url = server_url(server, program);
  if (!url) return 2;
  std::unique_ptr<NetClient> net = started_net_client(program);
  if (!net) return 1;
  LiveSender sender(*url, name, program, [&net](const NetRequest& request) { return net->send(request); });
  LivePlatform live(p, *net, sender);
  int status = run(live, [&sender](GameLines&& piece) { sender.add(std::move(piece)); });
  if (!sender.done()) {
    std::printf("%s: sending the last lines to %s and waiting for the verdict (at most %lld s)\n", program,
                url->c_str(), static_cast<long long>(kFinishBound.count()));
    std::fflush(stdout);
  }
  Clock::time_point give_up = Clock::now() + kFinishBound;
  while (!sender.done() && Clock::now() < give_up) live.pump(kFinishPoll);
  if (!sender.done()) {
    print_error_line(program, "the score server took no more of the last game within " +
                                  std::to_string(kFinishBound.count()) + " s");
    return status != 0 ? status : 1;
  }
  if (status != 0) return status;
  return sender.all_verified() ? 0 : 1;
}
