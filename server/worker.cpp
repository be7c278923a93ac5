#include "worker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

VerifiedResult verdict_of(const VerifierRun& run) {
  VerifiedResult r;
  if (!run.finished) {
    r.reason = run.fault;
    r.verifier_failed = !run.over_time;
    return r;
  }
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
    r.play_seconds = v.value("passes", 0) / 60.0;
  }
  return r;
}

bool verify_next(Storage& storage, const WorkerSettings& settings) {
  int attempts = std::max(settings.attempts, 1);
  int64_t lease = settings.lease_ms > 0
                      ? settings.lease_ms
                      : attempts * (settings.limits.wall_seconds * int64_t{1000} + settings.retry_pause_ms) + 60000;
  std::optional<Job> job = storage.claim(lease);
  if (!job) return false;
  VerifiedResult result = verdict_of(run_verifier(settings.limits, job->replay));
  for (int attempt = 1; attempt < attempts && result.verifier_failed; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.retry_pause_ms));
    result = verdict_of(run_verifier(settings.limits, job->replay));
  }
  if (result.verifier_failed) {
    result.reason = "the verifier failed " + std::to_string(attempts) + " times: " + result.reason;
  }
  // A lease that ran out has gone to another worker, whose verdict counts.
  storage.finish(*job, result);
  return true;
}

void run_worker(Storage& storage, const WorkerSettings& settings, const std::atomic<bool>& stop) {
  while (!stop) {
    bool busy = false;
    try {
      busy = verify_next(storage, settings);
    } catch (const StorageError&) {
      busy = false;  // the database is away: look again after a pause
    }
    if (busy) continue;
    for (int waited = 0; waited < settings.idle_poll_ms && !stop; waited += 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}
