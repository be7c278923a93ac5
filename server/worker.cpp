/*
 * Takes queued games one at a time through claim, judgement and recording. verify_next claims a
 * job under a lease, has run_verifier judge its replay, turns each run into a verdict with
 * verdict_of, and hands the last verdict to the storage before logging it. run_worker repeats this
 * until stop is set, pausing when the queue was empty or the storage failed.
 */
#include "worker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "server_log.h"

VerifiedResult verdict_of(const VerifierRun& run) {
  VerifiedResult r;
  if (!run.finished) {
    r.reason = run.fault;
    // This flag decides whether verify_next tries again: a run over its time stays a rejection,
    // any other unfinished run may be repeated.
    r.verifier_failed = !run.over_time;
    return r;
  }
  // With exceptions turned off, broken JSON gives a discarded value, which is no object and so
  // fails the check below.
  nlohmann::json v = nlohmann::json::parse(run.output, nullptr, false);
  if (!v.is_object() || !v.contains("verified") || !v["verified"].is_boolean()) {
    r.reason = "the verifier gave no verdict";
    r.verifier_failed = true;
    return r;
  }
  r.verified = v["verified"].get<bool>();
  r.reason = v.value("reason", "");
  if (r.verified) {
    r.score = v.value("score", 0);
    r.wave = v.value("wave", 0);
    // At 60 passes a second, 90 passes make 1.5 seconds.
    r.play_seconds = v.value("passes", 0) / 60.0;
  }
  return r;
}

namespace {

// The operator's line for a verdict: game 12 "ANNA" rejected 0.41 s: reason.
void log_verdict(Storage& storage, const Job& job, const VerifiedResult& result,
                 std::chrono::steady_clock::duration took, bool counted) {
  std::optional<GameRecord> game = storage.game(job.id);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, " %.2f s", std::chrono::duration<double>(took).count());
  std::string line = "game " + std::to_string(job.id) + " \"" + printable(game ? game->name : "") + "\" " +
                     status_name(status_of(result)) + seconds;
  if (!result.reason.empty()) line += ": " + printable(result.reason);
  if (!counted) line += " (not counted: its lease had gone to another worker)";
  log_line(line);
}

}  // namespace

bool verify_next(Storage& storage, const WorkerSettings& settings) {
  int attempts = std::max(settings.attempts, 1);
  // The lease has to span all the attempts: 3 of them at 10 s each with 2000 ms pauses give 3 *
  // 12000 + 60000 = 96000 ms.
  int64_t lease = settings.lease_ms > 0
                      ? settings.lease_ms
                      : attempts * (settings.limits.wall_seconds * int64_t{1000} + settings.retry_pause_ms) + 60000;
  std::optional<Job> job = storage.claim(lease);
  if (!job) return false;
  auto started = std::chrono::steady_clock::now();
  VerifiedResult result = verdict_of(run_verifier(settings.limits, job->replay));
  // Counts from 1 because the first run is already done; with attempts at 1 nothing is retried.
  for (int attempt = 1; attempt < attempts && result.verifier_failed; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.retry_pause_ms));
    result = verdict_of(run_verifier(settings.limits, job->replay));
  }
  if (result.verifier_failed) {
    result.reason = "the verifier failed " + std::to_string(attempts) + " times: " + result.reason;
  }
  // A lease that ran out has gone to another worker, whose verdict counts.
  bool counted = storage.finish(*job, result);
  log_verdict(storage, *job, result, std::chrono::steady_clock::now() - started, counted);
  return true;
}

void run_worker(Storage& storage, const WorkerSettings& settings, const std::atomic<bool>& stop) {
  while (!stop) {
    bool busy = false;
    try {
      busy = verify_next(storage, settings);
    } catch (const StorageError& e) {
      log_line("zentharax-server: worker: " + printable(e.what()) + "; trying again");
      busy = false;  // the database is away: look again after a pause
    }
    if (busy) continue;
    // Sleeps in slices of 10 ms, so a stop is noticed after about one slice and not after the
    // whole interval.
    for (int waited = 0; waited < settings.idle_poll_ms && !stop; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}
