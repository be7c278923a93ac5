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
  int64_t lease_ms = 0;    // 0: the verifier's wall-clock limit and a minute more
  int idle_poll_ms = 200;  // how often an idle worker looks at the queue
};

// The verdict the verifier printed, or a rejection saying why there is none.
VerifiedResult verdict_of(const VerifierRun& run);

// Verifies one queued game if there is one; false when the queue was empty.
bool verify_next(Storage& storage, const WorkerSettings& settings);

// Verifies games until stop is set; a storage fault waits and tries again.
void run_worker(Storage& storage, const WorkerSettings& settings, const std::atomic<bool>& stop);
