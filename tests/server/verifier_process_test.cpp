// The verifier's process: a hostile file can at worst lose its own job.
// Stand-in verifiers misbehave on purpose; each is stopped with a reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>

#include "server_test_support.h"
#include "submission.h"
#include "verifier_check.h"
#include "worker.h"

namespace {

std::string script(const std::string& dir, const std::string& name, const std::string& body) {
  std::string path = dir + "/" + name;
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  chmod(path.c_str(), 0755);
  return path;
}

// Each limit stops a verifier that oversteps it. Running out of time is
// the game's doing (a rejection); any other end without a verdict is the
// verifier's own failure, never a verdict on the game.
TEST(VerifierProcess, EachLimitStopsAVerifierThatOverstepsIt) {
  std::string dir = temporary_directory("verifiers");
  struct Case {
    const char* what;
    std::string body;
    const char* reason;
    bool verifier_failed;
    int wall_seconds;  // ample for the rest, on a busy machine too
  } cases[] = {
      {"spins", "while :; do :; done", "out of CPU time", false, 60},
      {"hangs", "exec sleep 30", "took longer than 1 s", false, 1},
      {"writes a file", "exec /bin/echo forged > " + dir + "/written", "tried to write a file", true, 60},
      {"fails", "exit 3", "ended with status 3", true, 60},
      {"is killed from outside", "kill -9 $$", "was killed", true, 60},
      {"says nothing useful", "echo '{\"score\": 99999}'", "gave no verdict", true, 60},
  };
  for (const Case& c : cases) {
    VerifierLimits limits;
    limits.program = script(dir, "verifier", c.body);
    limits.cpu_seconds = 1;
    limits.wall_seconds = c.wall_seconds;
    VerifiedResult r = verdict_of(run_verifier(limits, "input"));
    EXPECT_FALSE(r.verified) << c.what;
    EXPECT_EQ(r.verifier_failed, c.verifier_failed) << c.what;
    EXPECT_EQ(status_of(r), c.verifier_failed ? GameStatus::error : GameStatus::rejected) << c.what;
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

// A queued honest game under a verifier that fails: retried, and verified
// when a later try works; else shown as an error (no verdict), and queued
// again when it is sent again.
TEST(VerifierProcess, AVerifierThatFailsNeverRejectsAnHonestGame) {
  std::string dir = temporary_directory("failing");
  auto storage = open_storage(new_database_url("sqlite"), 1);
  SubmissionDesk desk(*storage);
  const KeptGame& honest = kept_games()[0];
  WorkerSettings settings;
  settings.attempts = 2;
  settings.retry_pause_ms = 1;
#if defined(__SANITIZE_ADDRESS__)
  settings.limits.memory_mb = 0;
#endif
  // Killed at its first run only (shell built-ins alone: no process may
  // be started under the verifier's limits).
  std::string killed_once = script(
      dir, "killed-once", "[ -e " + dir + "/ran ] || { : > " + dir + "/ran; kill -9 $$; }\nexec " + verifier_path());
  auto status = [&](int64_t id) { return status_name(storage->game(id)->status); };

  SubmissionAnswer first = desk.submit("HONEST", "192.0.2.1", honest.replay);
  ASSERT_EQ(first.status, 202) << first.body;
  settings.limits.program = killed_once;
  ASSERT_TRUE(verify_next(*storage, settings));
  EXPECT_STREQ(status(first.id), "verified") << storage->game(first.id)->reason;

  SubmissionAnswer second = desk.submit("HONEST", "192.0.2.1", kept_games()[1].replay);
  settings.limits.program = dir + "/no-such-verifier";
  ASSERT_TRUE(verify_next(*storage, settings));
  EXPECT_STREQ(status(second.id), "error");
  EXPECT_NE(storage->game(second.id)->reason.find("failed 2 times"), std::string::npos)
      << storage->game(second.id)->reason;
  EXPECT_FALSE(storage->game_with_rank(second.id)->rank);
  SubmissionAnswer again = desk.submit("AGAIN", "192.0.2.1", kept_games()[1].replay);
  EXPECT_EQ(again.id, second.id);
  EXPECT_NE(again.body.find("\"queued\""), std::string::npos) << again.body;
  settings.limits.program = verifier_path();
  ASSERT_TRUE(verify_next(*storage, settings));
  EXPECT_STREQ(status(second.id), "verified") << storage->game(second.id)->reason;
}

// The start-up check: the real verifier passes it; one that cannot run or
// judges a genuine game wrongly does not, each with its reason.
TEST(VerifierProcess, TheStartUpCheckPassesOnlyAVerifierThatVerifiesAGenuineGame) {
  std::string dir = temporary_directory("check");
  VerifierLimits limits;
#if defined(__SANITIZE_ADDRESS__)
  limits.memory_mb = 0;
#endif
  limits.program = verifier_path();
  std::optional<std::string> real = verifier_fault(limits);
  EXPECT_FALSE(real) << *real;
  struct Case {
    const char* what;
    std::string program;
    const char* reason;
  } cases[] = {
      {"missing", dir + "/missing", "status 127"},
      {"refusing all", script(dir, "refuses", "echo '{\"verified\": false, \"reason\": \"no\"}'"),
       "does not verify a genuine game: no"},
      {"scoring wrongly", script(dir, "scores", "echo '{\"verified\": true, \"score\": 999999}'"), "the score 999999"},
  };
  for (const Case& c : cases) {
    limits.program = c.program;
    std::optional<std::string> fault = verifier_fault(limits);
    ASSERT_TRUE(fault) << c.what;
    EXPECT_NE(fault->find(c.reason), std::string::npos) << c.what << ": " << *fault;
  }
}

// The server with a verifier that cannot run refuses to start, in one line.
TEST(VerifierProcess, AServerWithABrokenVerifierDoesNotStart) {
  std::string dir = temporary_directory("broken");
  std::string command =
      server_path() + " --db sqlite:" + dir + "/scores.db --listen 127.0.0.1:0 --verifier " + dir + "/missing 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string said;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) said.append(buffer, got);
  int status = pclose(out);
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_TRUE(said.starts_with("zentharax-server: the verifier ")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
