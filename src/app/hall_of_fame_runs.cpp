#include "app/hall_of_fame_runs.h"

#include <cstdio>

#include "app/error_lines.h"
#include "app/program.h"
#include "app/replay_runs.h"
#include "platform/data_directory.h"
#include "platform/local_date.h"
#include "scores/game_recorder.h"
#include "scores/hall_of_fame.h"

int run_played(Platform& p, const std::string& record_path, const char* program) {
  HallOfFame hall(data_directory(), error_printer(program));
  hall.load();
  GameRecorder games(p, [&](const FinishedGame& done) {
    std::string before = hall.caption();
    hall.keep(done, local_date_now());
    if (hall.caption() != before) p.set_caption(hall.caption());
  });
  RunExtras extras{hall.caption(), &games};
  if (!record_path.empty()) return run_recorded(games, record_path, program, extras);
  return run_program(games, extras);
}

int print_scores(const char* program) {
  HallOfFame hall(data_directory(), error_printer(program));
  hall.load();
  if (hall.entries().empty()) {
    std::printf("no scores kept yet\n");
    return 0;
  }
  std::fputs(table_listing(hall.entries()).c_str(), stdout);
  return 0;
}

int run_watched(Platform& p, int rank, const char* program) {
  HallOfFame hall(data_directory(), error_printer(program));
  hall.load();
  if (rank < 1 || static_cast<size_t>(rank) > hall.entries().size()) {
    std::fprintf(stderr, "%s: the hall of fame has %zu entries, no entry %d\n", program, hall.entries().size(), rank);
    return 1;
  }
  const ScoreEntry& entry = hall.entries()[static_cast<size_t>(rank) - 1];
  return run_replayed(p, hall.replay_path(entry), program, {entry.score, hall.caption()});
}
