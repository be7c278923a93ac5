/*
 * Turns a page of ranked games into a JSON object and writes such values out as text.
 */
#include "board_json.h"

nlohmann::json board_json(const ScorePage& page) {
  nlohmann::json entries = nlohmann::json::array();
  for (const RankedGame& r : page.entries) {
    entries.push_back({{"rank", r.rank},
                       {"id", r.game.id},
                       {"name", r.game.name},
                       {"score", r.game.score},
                       {"wave", r.game.wave},
                       {"play_seconds", r.game.play_seconds},
                       {"submitted", r.game.submitted}});
  }
  return {{"entries", entries}, {"total", page.total}};
}

std::string json_text(const nlohmann::json& value) {
  // An indent of -1 puts everything on one line. Without the replace handler, dump throws on bytes
  // that are not UTF-8.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
