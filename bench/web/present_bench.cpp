// The cost of presenting one frame in the browser: the lock, the copy into
// the 8-bit surface, the unlock that turns it into canvas pixels through the
// palette, and the flip, over 600 frames, without the waits for the display
// tick. Prints one line a figure for present_bench.mjs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/display_modes.h"
#include "platform/web_platform.h"

namespace {

constexpr int kFrames = 600;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// The web platform with its waits timed, so they can be taken out.
class TimedWaits : public WebPlatform {
 public:
  void sleep_us(uint64_t us) override {
    uint64_t from = now_us();
    WebPlatform::sleep_us(us);
    waited_us += now_us() - from;
  }
  uint64_t waited_us = 0;
};

}  // namespace

int main() {
  TimedWaits web;
  if (!web.init() || !web.set_video_mode(kStartupMode)) {
    std::fprintf(stderr, "present_bench: no video: %s\n", web.error());
    return 1;
  }
  std::vector<uint8_t> frame(320 * 240);
  std::vector<double> cost_ms;
  for (int i = 0; i < kFrames; ++i) {
    // A different picture every frame, every palette value in use.
    for (size_t p = 0; p < frame.size(); ++p) frame[p] = static_cast<uint8_t>(p + i);
    uint64_t from = web.now_us();
    uint64_t waited = web.waited_us;
    web.present(frame.data());
    cost_ms.push_back(static_cast<double>(web.now_us() - from - (web.waited_us - waited)) / 1000.0);
  }
  std::sort(cost_ms.begin(), cost_ms.end());
  double total = 0;
  for (double c : cost_ms) total += c;
  std::printf("frames %d\n", kFrames);
  std::printf("mean_ms %.3f\n", total / kFrames);
  std::printf("median_ms %.3f\n", cost_ms[kFrames / 2]);
  std::printf("p95_ms %.3f\n", cost_ms[kFrames * 95 / 100]);
  std::printf("max_ms %.3f\n", cost_ms.back());
  std::printf("budget_ms %.3f\n", kFrameBudgetMs);
  return 0;
}
