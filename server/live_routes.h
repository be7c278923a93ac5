// Live games' part of the API: a game opened, its lines posted as it is
// played and handed on to its watchers' streams, the games in play listed,
// the end of each (finished: submitted as a kept game; or abandoned).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "http_router.h"
#include "live_bounds.h"
#include "live_hub.h"
#include "storage.h"
#include "submission.h"

class LiveRoutes {
 public:
  LiveRoutes(Storage& storage, SubmissionDesk& desk, const LiveBounds& bounds);

  // POST /api/live, POST /api/live/ID/lines, GET /api/live,
  // GET /api/live/ID/stream.
  void install(HttpRouter& router);
  // What the storage heard (Storage::listen), for the watchers.
  void heard(const std::string& channel, const std::string& payload) { hub_.heard(channel, payload); }
  // Ends as abandoned the games that kept nothing for the bound's time:
  // run every sweep_ms().
  void sweep();
  int64_t sweep_ms() const;
  // The games in play as GET /api/live gives them (the board's page lists
  // them too): {"games": [{"id", "name", "started", "watchers", "passes"}]},
  // newest first. Throws StorageError.
  nlohmann::json in_play_listing();

 private:
  HttpResponse open(const HttpRequest& request);
  HttpResponse post_lines(const HttpRequest& request, int64_t id);
  HttpResponse stream(const HttpRequest& request, int64_t id);
  // The game whose final line is kept, submitted as a kept game with its
  // score, and ended with the board's id if it was taken; the answer's
  // fields of it.
  HttpResponse finish(const HttpRequest& request, const LiveGame& game, int32_t score, int64_t acked);

  Storage& storage_;
  SubmissionDesk& desk_;
  LiveBounds bounds_;
  LiveHub hub_;
  LiveRates rates_;
};
