/*
 * Turns the command line into one run and its exit status. Actions that need no window are
 * answered first; the rest go through a shared setup, with the daily challenge fetched before the
 * platform is made, and then replay, watch or play a game on it. What the build leaves out ends in
 * an error line and status 2.
 */
#include <cstdio>
#include <new>

#include "app/command_line.h"
#include "app/daily_world.h"
#include "app/error_lines.h"
#include "app/hall_of_fame_runs.h"
#include "app/live_watch.h"
#include "app/program.h"
#include "app/replay_runs.h"
#if ZX_PLAY_LIVE
#include "app/live_play.h"
#endif
#if ZX_SUBMIT
#include "app/score_submission.h"
#endif
#include "platform/console.h"
#include "platform/make_sdl_platform.h"
#include "platform/stop_request.h"

namespace {

#if ZX_SUBMIT
constexpr bool kSubmits = true;
#else
constexpr bool kSubmits = false;
#endif

int run(int argc, char** argv) {
  CommandLine line = parse_command_line(argc, argv);
  switch (line.action) {
    case CommandLine::Action::bad:
      std::fprintf(stderr, "zentharax: %s (zentharax --help lists the options)\n", line.error.c_str());
      return 2;
    case CommandLine::Action::help:
      std::fputs(usage_text(kSubmits).c_str(), stdout);
      return 0;
    case CommandLine::Action::version:
      std::printf("zentharax %s\n", ZX_VERSION);
      return 0;
    case CommandLine::Action::scores:
      return print_scores("zentharax");
    case CommandLine::Action::submit:
#if ZX_SUBMIT
      return submit_kept_game(line.rank, line.name, line.server, "zentharax");
#else
      std::fputs("zentharax: this build cannot submit games (it was built without its network helper)\n", stderr);
      return 2;
#endif
    default:
      break;
  }
  std::string day;
  if (line.daily) {
#if ZX_SUBMIT
    // Asked for before the platform exists, so a failure here ends with status 1 and no game
    // begun.
    std::optional<DailyChallenge> today = todays_daily_challenge(line.server, "zentharax");
    if (!today) return 1;
    line.daily_seed = today->seed;
    day = today->day;
#else
    std::fputs("zentharax: this build cannot ask for the daily challenge (it was built without its network helper)\n",
               stderr);
    return 2;
#endif
  }
  // Reached without --daily too, then with the seed as parsed and an empty day.
  play_daily_world(line.daily_seed, day);
  catch_stop_signals();
  // Comes before make_sdl_platform(), so that the choice is already made when the platform is.
  if (line.no_sound) use_silent_audio();
  auto sdl = make_sdl_platform();
  // Wraps the platform by reference: sdl is declared first and so destroyed last, after the
  // wrapper.
  StoppablePlatform stoppable(*sdl);
  if (line.action == CommandLine::Action::replay) return run_replayed(stoppable, line.file, "zentharax");
  if (line.action == CommandLine::Action::watch) return run_watched(stoppable, line.rank, "zentharax");
  if (line.action == CommandLine::Action::watch_live) {
#if ZX_WATCH_LIVE
    return watch_live_game(stoppable, line.live_id, line.server, "zentharax");
#else
    std::fputs("zentharax: this build cannot watch live games (it was built without its network helper)\n", stderr);
    return 2;
#endif
  }
  // Only the record action passes its file on; whatever else gets this far plays with an empty
  // path.
  std::string record = line.action == CommandLine::Action::record ? line.file : "";
  if (line.live) {
#if ZX_PLAY_LIVE
    // record is captured by reference, which holds because it outlives this call. The lambda plays
    // on the platform play_live() hands it, not on stoppable directly, and passes the sink along.
    return play_live(stoppable, line.server, line.name, "zentharax",
                     [&record](Platform& live, GameRecorder::LinesSink lines) {
                       return run_played(live, record, "zentharax", std::move(lines));
                     });
#else
    std::fputs("zentharax: this build cannot play live (it was built without its network helper)\n", stderr);
    return 2;
#endif
  }
  return run_played(stoppable, record, "zentharax");
}

}  // namespace

int main(int argc, char** argv) {
  open_console_streams();
  // Stays 1 when memory runs out, as the assignment in the try block is then never reached.
  int status = 1;
  // Whatever a file or a run asks of memory beyond what there is ends in a
  // line, never in an abort.
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    print_error_line("zentharax", "out of memory");
  }
  // Both ways out pass through here, so the streams are closed after the out of memory line too,
  // and the exit status is what closing them returns.
  return close_console_streams(status);
}
