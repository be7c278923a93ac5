#include "app/hall_of_fame_runs.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "app/error_lines.h"
#include "app/program.h"
#include "app/replay_runs.h"
#include "gfx/sprites.h"
#include "gfx/text.h"
#include "platform/data_directory.h"
#include "platform/forwarding_platform.h"
#include "platform/local_date.h"
#include "scores/game_keeper.h"
#include "scores/game_recorder.h"
#include "scores/hall_of_fame.h"

namespace {

// How long the end of the run waits for the last games to be written.
constexpr std::chrono::seconds kKeepBound{10};

// Tells the platform what the keeper did, on the game's own thread, at the
// next poll: the caption a kept game gave the window, and that the data
// directory was written.
class KeeperNews : public ForwardingPlatform {
 public:
  KeeperNews(Platform& inner, GameKeeper& keeper, std::string directory)
      : ForwardingPlatform(inner), keeper_(keeper), directory_(std::move(directory)) {}
  bool poll_event(KeyEvent& event) override {
    if (auto caption = keeper_.new_caption()) inner().set_caption(*caption);
    if (keeper_.games_written()) inner().data_written(directory_);
    return inner().poll_event(event);
  }

 private:
  GameKeeper& keeper_;
  std::string directory_;
};

// The data files the game cannot start with, told in one line, the cause:
// checked before the hall of fame is read, whose replays are packed against
// a state made from those files, or every entry would be told left out
// first (and the game still not start).
bool data_files_usable(const char* program) {
  for (const DataFileReport& report : {check_sprite_file(), check_font_file()}) {
    if (report.outcome.error) {
      print_error_line(program, located(report.path, *report.outcome.error));
      return false;
    }
  }
  return true;
}

}  // namespace

int run_played(Platform& p, const std::string& record_path, const char* program, GameRecorder::LinesSink game_lines) {
  if (!data_files_usable(program)) return 1;
  const std::string directory = data_directory();
  auto hall = std::make_shared<HallOfFame>(directory, error_printer(program));
  hall->load();
  std::string caption = hall->caption();
  // The hall of fame is the keeper's from here on.
  GameKeeper keeper(
      [hall](const FinishedGame& done, const std::string& date) {
        hall->keep(done, date);
        return hall->caption();
      },
      caption);
  KeeperNews news(p, keeper, directory);
  RunExtras extras{caption, [&](FinishedGame&& done) { keeper.keep(std::move(done), local_date_now()); },
                   std::move(game_lines)};
  int status = record_path.empty() ? run_program(news, extras) : run_recorded(news, record_path, program, extras);
  // A game that ended just before the run did is kept all the same, unless
  // the disk takes longer than any disk should; so is one a held lock kept
  // back, or it is reported.
  if (keeper.finish(kKeepBound)) {
    hall->keep_waiting_games();
  } else {
    print_error_line(program, "the hall of fame is still being written after " + std::to_string(kKeepBound.count()) +
                                  " s (is the disk hanging?); the last game may not be kept");
  }
  // What the last game kept did, told after the last poll.
  if (auto last = keeper.new_caption()) p.set_caption(*last);
  if (keeper.games_written()) p.data_written(directory);
  return status;
}

int print_scores(const char* program) {
  if (!data_files_usable(program)) return 1;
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
  if (!data_files_usable(program)) return 1;
  HallOfFame hall(data_directory(), error_printer(program));
  hall.load();
  if (rank < 1 || static_cast<size_t>(rank) > hall.entries().size()) {
    std::fprintf(stderr, "%s: the hall of fame has %zu entries, no entry %d\n", program, hall.entries().size(), rank);
    return 1;
  }
  const ScoreEntry& entry = hall.entries()[static_cast<size_t>(rank) - 1];
  return run_replayed(p, hall.replay_path(entry), program, {entry.score, hall.caption()});
}
