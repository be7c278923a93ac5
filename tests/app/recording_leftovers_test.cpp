// A recording killed with -9 before its first flush leaves its temporary
// file, NAME.tmp-PID, beside the record file. The next --record of NAME
// removes it once that process is gone, and nothing of a run still going.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/replay_runs.h"
#include "platform/durable_file.h"
#include "platform/fake_platform.h"
#include "platform/process_id.h"

namespace {

namespace fs = std::filesystem;

// A process that runs until it is killed.
pid_t start_sleeper() {
  char sleep[] = "sleep";
  char seconds[] = "60";
  char* argv[] = {sleep, seconds, nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
  return pid;
}

void kill_hard(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// The number of a process killed with -9, and gone.
int killed_process() {
  pid_t pid = start_sleeper();
  kill_hard(pid);
  return static_cast<int>(pid);
}

std::string temporary_of(const fs::path& file, int pid) {
  return file.string() + std::string(kTemporaryMark) + std::to_string(pid);
}

fs::path fresh_dir(const char* name) {
  fs::path dir = fs::path(testing::TempDir()) / (std::string(name) + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(RecordingLeftovers, OnlyThoseOfAProcessThatIsGoneAreRemoved) {
  fs::path dir = fresh_dir("zx_leftovers");
  fs::path record = dir / "run.replay";
  int gone = killed_process();
  pid_t running = start_sleeper();
  const std::string removed = temporary_of(record, gone);
  const std::string kept[] = {
      temporary_of(record, static_cast<int>(running)),  // a run still going
      temporary_of(record, static_cast<int>(getpid())),
      temporary_of(dir / "other.replay", gone),  // another record file's
      record.string() + std::string(kTemporaryMark) + "12x",
      record.string() + ".tmp" + std::to_string(gone),
  };
  std::ofstream(removed) << "zentharax-replay 2 version=" ZX_VERSION "\n";
  for (const std::string& name : kept) std::ofstream(name) << "x";
  // A directory of that name is nobody's leftover file.
  fs::path folder = dir / "folder.replay";
  fs::create_directory(temporary_of(folder, gone));

  remove_abandoned_temporaries(record.string());
  remove_abandoned_temporaries(folder.string());

  EXPECT_FALSE(fs::exists(fs::symlink_status(removed)));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
  EXPECT_TRUE(fs::is_directory(temporary_of(folder, gone)));
  kill_hard(running);
  fs::remove_all(dir);
}

// A process the system will not let us signal (another user's) still runs:
// its file is not ours to take. Asked as nobody, of this process.
TEST(RecordingLeftovers, AnotherUsersProcessCountsAsRunning) {
  if (geteuid() != 0) {
    EXPECT_TRUE(process_may_run(1));  // init, root's
    return;
  }
  int parent = static_cast<int>(getpid());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool nobody = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(!nobody ? 2 : process_may_run(parent) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody; 1: the parent counted as gone";
}

// The next recording of the name clears it up, even one that never starts.
TEST(RecordingLeftovers, TheNextRecordingOfTheNameRemovesThem) {
  fs::path dir = fresh_dir("zx_next_record");
  fs::path record = dir / "run.replay";
  const std::string leftover = temporary_of(record, killed_process());
  std::ofstream(leftover) << "zentharax-replay 2 version=" ZX_VERSION "\n";
  FakePlatform fake;
  fake.log_calls = false;
  fake.fail_init = true;
  testing::internal::CaptureStderr();
  EXPECT_NE(run_recorded(fake, record.string(), "zentharax"), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
