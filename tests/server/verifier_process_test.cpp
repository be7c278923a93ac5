// The verifier's process: a hostile file can at worst lose its own job.
// Stand-in verifiers misbehave on purpose; each is stopped with a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "server_test_support.h"
#include "worker.h"

namespace {

std::string script(const std::string& dir, const std::string& name, const std::string& body) {
  std::string path = dir + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

TEST(VerifierProcess, EachLimitStopsAVerifierThatOverstepsIt) {
  std::string dir = temporary_directory("verifiers");
  struct Case {
    const char* what;
    std::string body;
    const char* reason;
    int wall_seconds;  // ample for the rest, on a busy machine too
  } cases[] = {
      {"spins", "while :; do :; done", "out of CPU time", 60},
      {"hangs", "exec sleep 30", "took longer than 1 s", 1},
      {"writes a file", "exec /bin/echo forged > " + dir + "/written", "tried to write a file", 60},
      {"fails", "exit 3", "ended with status 3", 60},
      {"says nothing useful", "echo '{\"score\": 99999}'", "gave no verdict", 60},
  };
  for (const Case& c : cases) {
    VerifierLimits limits;
    limits.program = script(dir, "verifier", c.body);
    limits.cpu_seconds = 1;
    limits.wall_seconds = c.wall_seconds;
    VerifiedResult r = verdict_of(run_verifier(limits, "input"));
    EXPECT_FALSE(r.verified) << c.what;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.what << ": " << r.reason;
  }
  std::ifstream written(dir + "/written");
  std::string content;
  written >> content;
  EXPECT_EQ(content, "") << "nothing was written";
}

TEST(VerifierProcess, TheRealVerifierReadsItsInputWholeAndJudgesIt) {
  VerifierLimits limits;
  limits.program = verifier_path();
#if defined(__SANITIZE_ADDRESS__)
  limits.memory_mb = 0;
#endif
  const KeptGame& game = kept_games()[0];
  VerifiedResult r = verdict_of(run_verifier(limits, game.replay));
  EXPECT_TRUE(r.verified) << r.reason;
  EXPECT_EQ(r.score, game.score);
  EXPECT_EQ(r.wave, game.wave);
  // More passes than are verified: refused by the verifier itself too,
  // whatever sent it the game.
  std::string text = game.replay;
  std::string final_line = text.substr(text.rfind("final "));
  text.replace(text.rfind("final "), std::string::npos, "final 2160001" + final_line.substr(final_line.find(" state")));
  VerifiedResult too_long = verdict_of(run_verifier(limits, text));
  EXPECT_FALSE(too_long.verified);
  EXPECT_NE(too_long.reason.find("at most 2160000"), std::string::npos) << too_long.reason;
  // A body far larger than a pipe holds, which the verifier refuses.
  VerifiedResult big = verdict_of(run_verifier(limits, std::string(5 << 20, '\n')));
  EXPECT_FALSE(big.verified);
  EXPECT_EQ(big.reason, "larger than 4 MB");
}

}  // namespace
