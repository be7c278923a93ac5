// Runs the verifier program on one submission in a process of its own, with
// limits on its CPU time, memory and wall-clock time and no file it may
// write: a hostile file can at worst lose its own job.
#pragma once

#include <string>

struct VerifierLimits {
  std::string program;  // the zentharax-verify executable
  int cpu_seconds = 60;
  int wall_seconds = 120;
  long memory_mb = 1024;  // 0: no limit (a sanitizer build reserves far more address space)
};

struct VerifierRun {
  bool finished = false;  // exited with status 0
  std::string output;     // its standard output
  std::string fault;      // else why it did not finish
  // Stopped at its limit of CPU or wall-clock time, which the game's length
  // decides; any other end without a verdict is the verifier's own failure
  // (killed from outside, unable to start, crashed).
  bool over_time = false;
};

VerifierRun run_verifier(const VerifierLimits& limits, const std::string& input);
