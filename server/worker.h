// A worker: claims queued games from the storage one at a time, has the
// verifier process judge each, and records the verdict. Any number of
// workers, in any number of processes and machines, share one queue.
#pragma once

#include <atomic>
#include <string>

#include "storage.h"
#include "verifier_process.h"

struct WorkerSettings {
  VerifierLimits limits;
  int64_t lease_ms = 0;    // 0: every attempt's wall-clock limit and pause, and a minute more
  int idle_poll_ms = 200;  // how often an idle worker looks at the queue
  // A verifier that fails (not the game) is run again this many times in
  // all, this long apart, before the game is shown as an error.
  int attempts = 3;
  int retry_pause_ms = 2000;
};

// The verdict the verifier printed; a rejection when it ran out of time on
// the game; else the verifier's failure, which is no verdict.
VerifiedResult verdict_of(const VerifierRun& run);

// Verifies one queued game if there is one; false when the queue was empty.
bool verify_next(Storage& storage, const WorkerSettings& settings);

// Verifies games until stop is set; a storage fault waits and tries again.
void run_worker(Storage& storage, const WorkerSettings& settings, const std::atomic<bool>& stop);
