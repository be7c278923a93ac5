// The hall of fame as the browser page shows it, before a run starts: the
// caption with the best score on the first line, then one line an entry,
// best first, its fields split by tabs: score, wave, date, play seconds, and
// the path of its replay. Entries the game would leave out are left out.
#include <string>

#include "app/error_lines.h"
#include "platform/data_directory.h"
#include "scores/hall_of_fame.h"

extern "C" const char* zx_hall_of_fame() {
  static std::string text;
  HallOfFame hall(data_directory(), error_printer("zentharax"));
  hall.load();
  text = hall.caption() + "\n";
  for (const ScoreEntry& e : hall.entries()) {
    text += std::to_string(e.score) + '\t' + std::to_string(e.wave) + '\t' + e.date + '\t' +
            std::to_string(e.play_seconds) + '\t' + hall.replay_path(e) + '\n';
  }
  return text.c_str();
}
