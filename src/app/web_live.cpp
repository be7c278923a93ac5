// zentharax --watch-live in the browser: the page reads the live game's
// stream with an EventSource (which reopens a dropped one itself, after the
// last line it had) and hands each line to the game through zx_live_line,
// the stream's end through zx_live_end. The game takes them between its
// passes, on its own thread, the only one there is.
#include <deque>
#include <string>

#include "app/live_watch.h"

namespace {

std::deque<std::string> page_lines;
std::string page_end;

class PageSource : public LiveSource {
 public:
  bool next_line(std::string& line) override {
    if (page_lines.empty()) return false;
    line = std::move(page_lines.front());
    page_lines.pop_front();
    return true;
  }
  std::string ended() override { return page_lines.empty() ? page_end : ""; }
};

}  // namespace

extern "C" void zx_live_line(const char* line) { page_lines.emplace_back(line); }

extern "C" void zx_live_end(const char* why) { page_end = why; }

int watch_live_game(Platform& p, int64_t id, const std::string& /*server*/, const char* program) {
  PageSource source;
  return run_live_watch(p, source, "live game " + std::to_string(id), program);
}
