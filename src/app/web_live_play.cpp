// zentharax --live in the browser: the page keeps the game live on the
// score server that serves it, with fetch, as the desktop game does through
// its network helper; the game hands the page each game's lines as they are
// written, through zxLiveLines, on its own thread, the only one there is.
#include <emscripten.h>

#include "app/live_play.h"

// clang-format off
EM_JS(void, hand_lines_to_page, (const char* text, int polls, int begins, int ends, int score, const char* daily), {
  if (typeof zxLiveLines === 'function') {
    zxLiveLines(UTF8ToString(text), polls, begins !== 0, ends !== 0, score, UTF8ToString(daily));
  }
});
// clang-format on

int play_live(Platform& p, const std::string& /*server*/, const std::string& /*name*/, const char* /*program*/,
              const LiveRun& run) {
  return run(p, [](GameLines&& piece) {
    hand_lines_to_page(piece.text.c_str(), piece.polls, piece.begins ? 1 : 0, piece.ends ? 1 : 0, piece.score,
                       piece.daily.c_str());
  });
}
