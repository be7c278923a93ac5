// Reading a long replay: the time, and the memory the loaded replay holds as
// a share of the file's size, for a file of 259 MB with the longest common
// lines (key events late in a run) and with the shortest lines there are.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "replay/replay_file.h"

namespace {

constexpr long kFileBytes = 259L << 20;

// Resident memory now, in bytes.
long resident_bytes() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// A file of kFileBytes: the header, then line(i) for i = 0, 1, ... as long as
// it fits, then a flush line.
template <typename Line>
std::string write_long_replay(const char* name, Line line) {
  std::string path = std::string("/tmp/zx_bench_") + name + "_" + std::to_string(getpid()) + ".replay";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::string text = replay_header();
  long size = 0;
  for (long i = 0; size + static_cast<long>(text.size()) < kFileBytes - 32; ++i) {
    size += static_cast<long>(text.size());
    std::fputs(text.c_str(), out);
    text = line(i);
  }
  std::fputs(replay_flush_line(1 << 30).c_str(), out);
  std::fclose(out);
  return path;
}

template <typename Line>
void load_long_replay(benchmark::State& state, const char* name, Line line) {
  std::string path = write_long_replay(name, line);
  for (auto _ : state) {
    long before = resident_bytes();
    Replay replay;
    std::string error;
    if (!load_replay(path, replay, error)) state.SkipWithError(error.c_str());
    state.counters["held_per_file_byte"] = static_cast<double>(resident_bytes() - before) / kFileBytes;
    state.counters["entries"] = static_cast<double>(replay.entries.size());
  }
  std::remove(path.c_str());
}

// Two events a poll, polls in the tens of millions: "12345678 44 down".
void BM_LoadLongReplay(benchmark::State& state) {
  load_long_replay(state, "long", [](long i) {
    return replay_line(
        {static_cast<int32_t>(10'000'000 + i / 2), 0, i % 2 ? ReplayKind::key_up : ReplayKind::key_down, 44});
  });
}

// The shortest line a replay has: "0 1 up".
void BM_LoadReplayOfShortestLines(benchmark::State& state) {
  load_long_replay(state, "short", [](long) { return std::string("0 1 up\n"); });
}

}  // namespace

BENCHMARK(BM_LoadLongReplay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadReplayOfShortestLines)->Unit(benchmark::kMillisecond)->Iterations(1);
