// zentharax-sim: the whole program, headless, on the fake platform, for a
// number of passes, with key events from a seeded monkey, a script or the
// bot, or replaying a recorded run. It checks the game's invariants after
// every pass and prints fingerprints of the state, the frame, every sound
// sample made so far and the sound starts; the same input gives the same
// lines everywhere.
#include <chrono>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/daily_world.h"
#include "app/hall_of_fame_runs.h"
#if ZX_SUBMIT
#include "app/live_play.h"
#endif
#include "app/main_loop.h"
#include "app/program.h"
#include "app/replay_runs.h"
#include "bot.h"
#include "enemies/setup.h"
#include "input_script.h"
#include "monkey.h"
#include "parsing/option_number.h"
#include "platform/console.h"
#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "play_stats.h"
#include "replay/sound_start_print.h"
#include "replay/state_hash.h"
#include "sound/synth.h"
#include "sound_start_log.h"
#include "state/game_state.h"
#include "state/invariants.h"

namespace {

constexpr const char* kUsage =
    "usage: zentharax-sim [--passes N] [--seed S | --script FILE | --bot] [--daily-seed S] [--record FILE] [--every "
    "K]\n"
    "                     [--escape] [--pace N] [--live URL --name NAME]\n"
    "       zentharax-sim --replay FILE [--every K] [--sounds] [--stats]\n"
    "       zentharax-sim --help\n"
    "  --passes N     run N passes (default 10000), then hold Escape\n"
    "  --seed S       monkey play from seed S (default 1)\n"
    "  --script FILE  key events from FILE: lines of 'PASS KEY down|up'\n"
    "  --bot          a player that reads the game and plays on purpose\n"
    "  --daily-seed S the game the title begins plays the daily challenge's world of\n"
    "                 seed S (0 to 4294967295), as zentharax --daily-seed does\n"
    "  --record FILE  write the run to FILE as a replay, as zentharax --record does\n"
    "  --record-keys FILE  write the run's key events to FILE as a script\n"
    "  --keep-scores  keep the games that make the ten best in the hall of fame\n"
    "                 ($XDG_DATA_HOME/zentharax), as zentharax does\n"
    "  --replay FILE  replay a recorded run; fails unless it ends with the\n"
    "                 fingerprints the recording wrote\n"
    "  --sounds       print every sound start (voice, arguments, poll) at the end\n"
    "  --every K      print the fingerprints every K passes (default: only at the end)\n"
    "  --game-lines   before each fingerprint line, the game in words: score, wave,\n"
    "                 ships, smart bombs, active objects of each kind\n"
    "  --escape       let the monkey press Escape too\n"
    "  --pace N       N passes a second on the real clock (1 to 1000), as a player's\n"
    "                 game goes at 60; else as fast as it runs\n"
    "  --live URL     play every game live on the score server at URL, as\n"
    "                 zentharax --live does: its lines sent as they are played,\n"
    "                 then the board's verdict; the status is 1 unless each game\n"
    "                 ended verified\n"
    "  --name NAME    the name the live games go under (1-16 characters)\n"
    "  --edges        once the first game runs, jump to wave 30 with a score of\n"
    "                 999000 and 12 ships and smart bombs\n"
    "  --long-pause N pause at pass 5000 for N passes\n"
    "  --stats        print what happened: kinds seen and destroyed, shots, ships lost\n"
    "  --rollback     play N passes of monkey play, save the whole state, play 200\n"
    "                 more, restore, play them again, and compare\n";

constexpr long kLongPauseStart = 5000;

struct Options {
  long passes = 10000;
  uint64_t seed = 1;
  std::string script;
  long every = 0;
  bool escape = false;
  bool rollback = false;
  bool stats = false;
  bool game_lines = false;
  bool edges = false;
  bool bot = false;
  bool sounds = false;
  bool passes_given = false;
  bool keep_scores = false;
  std::optional<uint32_t> daily_seed;
  bool help = false;
  std::string record;
  std::string record_keys;
  std::string replay;
  long long_pause = 0;
  long pace = 0;  // passes a second on the real clock; 0: unpaced
  std::string live;
  std::string name;
};

struct Run {
  Options options;
  FakePlatform fake;
  Monkey monkey{1, false};
  InputScript script;
  PlayStats stats;
  Bot bot;
  std::FILE* record_keys = nullptr;
  bool edges_done = false;
  std::string failure;
  std::chrono::steady_clock::time_point paced_from;
  uint64_t sound = kFingerprintStart;  // every sample the audio callback made
  SoundStartPrint starts;              // at the polls of the fake platform
};

// Fingerprints the run's sound starts, as a recording does.
class SoundStartWatch : public ForwardingPlatform {
 public:
  explicit SoundStartWatch(Run& run) : ForwardingPlatform(run.fake), run_(run) {}
  void game_sound_start(const SoundStart& start) override {
    run_.starts.add(run_.fake.polls, start);
    inner().game_sound_start(start);
  }

 private:
  Run& run_;
};

// The far end of a long game, reached at once: a late wave, a score about to
// pass six digits and an extra ship, more ships and bombs than one digit shows.
void jump_to_the_edges() {
  game.wave = 30;
  start_wave();
  game.score = 999000;
  game.next_bonus_score = 1000000;
  game.lives = 12;
  game.smart_bombs = 12;
}

// The game at a checkpoint as a reader follows it: score, wave, ships and
// smart bombs left, and how many objects of each kind are active.
void print_game_line(const char* label, long pass) {
  struct Kind {
    const char* name;
    int first, end;
  };
  constexpr Kind kKinds[] = {
      {"colonists", kFirstColonist, kFirstAbductor}, {"abductors", kFirstAbductor, kFirstHarrier},
      {"harriers", kFirstHarrier, kFirstMinelayer},  {"minelayers", kFirstMinelayer, kFirstCluster},
      {"clusters", kFirstCluster, kFirstSplinter},   {"splinters", kFirstSplinter, kFirstUnusedSlot}};
  std::printf("%s %ld score %d wave %d ships %d smart-bombs %d", label, pass, game.score, game.wave, game.lives,
              game.smart_bombs);
  for (const Kind& kind : kKinds) {
    int active = 0;
    for (int slot = kind.first; slot < kind.end; ++slot) active += game.object_table[slot].active != 0;
    std::printf(" %s %d", kind.name, active);
  }
  std::printf("\n");
}

void print_fingerprints(const Run& run, const char* label, long pass) {
  if (run.options.game_lines) print_game_line(label, pass);
  std::printf("%s %ld state %016" PRIx64 " frame %016" PRIx64 " sound %016" PRIx64 " starts %016" PRIx64 "\n", label,
              pass, hash_game_state(), hash_frame(), run.sound, run.starts.value());
}

void after_audio(const uint8_t* samples, int count, void* context) {
  auto* run = static_cast<Run*>(context);
  run->sound = hash_bytes(samples, static_cast<size_t>(count), run->sound);
}

// After each poll: check the pass that just ran, report, and hand out the
// next pass's key events.
void after_poll(int poll, void* context) {
  auto* run = static_cast<Run*>(context);
  if (run->failure.empty()) {
    std::string broken = check_invariants();
    if (broken.empty()) broken = run->fake.audio_fault;
    if (!broken.empty()) run->failure = "pass " + std::to_string(poll) + ": " + broken;
  }
  if (run->options.edges && !run->edges_done && game.next_bonus_score != 0) {
    jump_to_the_edges();
    run->edges_done = true;
  }
  if (run->options.stats) run->stats.after_pass();
  if (run->options.pace > 0) {
    if (poll <= 0) run->paced_from = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(run->paced_from + std::chrono::microseconds(1'000'000) * poll / run->options.pace);
  }
  if (run->options.every > 0 && poll > 0 && poll % run->options.every == 0) print_fingerprints(*run, "pass", poll);
  if (!run->options.replay.empty()) return;  // the keys come from the recording
  int next = poll + 1;
  if (next >= run->options.passes) {
    // Held from then on, and pressed again at every poll after: a screen
    // that forgets the press it came in (the start screen clears Escape's
    // latch) still sees the next one, so a run shorter than the opening ends.
    if (next > run->options.passes) run->fake.release(next, key::kEscape);
    run->fake.press(next, key::kEscape);
    return;
  }
  std::vector<KeyEvent> events;
  if (run->options.bot) {
    run->bot.next_pass(events);
  } else if (run->options.script.empty()) {
    run->monkey.next_pass(events);
  } else if (auto it = run->script.events.find(next); it != run->script.events.end()) {
    events = it->second;
  }
  if (run->options.long_pause > 0) {
    // The monkey's own pauses would end this one early.
    std::erase_if(events, [](const KeyEvent& e) { return e.scancode == key::kP; });
    if (next == kLongPauseStart || next == kLongPauseStart + run->options.long_pause) {
      events.push_back({key::kP, true});
      events.push_back({key::kP, false});
    }
  }
  for (const KeyEvent& e : events) {
    if (e.down) {
      run->fake.press(next, e.scancode);
    } else {
      run->fake.release(next, e.scancode);
    }
    if (run->record_keys) std::fprintf(run->record_keys, "%d %d %s\n", next, e.scancode, e.down ? "down" : "up");
  }
}

// A number option's value into out, of its own type; what is wrong goes to
// error, naming the option.
template <typename Number>
bool number_option(const std::string& option, const char* text, int64_t low, int64_t high, Number& out,
                   std::string& error) {
  std::optional<int64_t> value = option_number(option, text, low, high, error);
  if (value) out = static_cast<Number>(*value);
  return value.has_value();
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  constexpr int64_t kMostPasses = INT32_MAX;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--passes" && has_value) {
      if (!number_option(arg, argv[++i], 1, kMostPasses, o.passes, error)) return false;
      o.passes_given = true;
    } else if (arg == "--seed" && has_value) {
      if (!number_option(arg, argv[++i], 0, 9999999999, o.seed, error)) return false;
    } else if (arg == "--daily-seed" && has_value) {
      uint32_t seed = 0;
      if (!number_option(arg, argv[++i], 0, UINT32_MAX, seed, error)) return false;
      o.daily_seed = seed;
    } else if (arg == "--script" && has_value) {
      o.script = argv[++i];
    } else if (arg == "--every" && has_value) {
      if (!number_option(arg, argv[++i], 0, kMostPasses, o.every, error)) return false;
    } else if (arg == "--escape") {
      o.escape = true;
    } else if (arg == "--bot") {
      o.bot = true;
    } else if (arg == "--record" && has_value) {
      o.record = argv[++i];
    } else if (arg == "--record-keys" && has_value) {
      o.record_keys = argv[++i];
    } else if (arg == "--replay" && has_value) {
      o.replay = argv[++i];
    } else if (arg == "--keep-scores") {
      o.keep_scores = true;
    } else if (arg == "--sounds") {
      o.sounds = true;
    } else if (arg == "--edges") {
      o.edges = true;
    } else if (arg == "--long-pause" && has_value) {
      if (!number_option(arg, argv[++i], 0, kMostPasses, o.long_pause, error)) return false;
    } else if (arg == "--stats") {
      o.stats = true;
    } else if (arg == "--game-lines") {
      o.game_lines = true;
    } else if (arg == "--rollback") {
      o.rollback = true;
    } else if (arg == "--pace" && has_value) {
      if (!number_option(arg, argv[++i], 1, 1000, o.pace, error)) return false;
    } else if (arg == "--live" && has_value) {
      o.live = argv[++i];
    } else if (arg == "--name" && has_value) {
      o.name = argv[++i];
    } else if (arg == "--help") {
      o.help = true;
    } else {
      return false;
    }
  }
  // A replay brings its own input; a recording holds only input, so the
  // state jumps of --edges and the rollback's restores cannot go in one.
  bool replay_alone = o.replay.empty() ||
                      (!o.passes_given && o.script.empty() && !o.bot && !o.edges && !o.rollback && o.long_pause == 0 &&
                       o.record.empty() && o.record_keys.empty() && !o.escape && !o.keep_scores && !o.daily_seed);
  bool recordable = o.record.empty() || (!o.edges && !o.rollback);
  // A kept game's replay holds only its input too.
  bool keepable = !o.keep_scores || (!o.edges && !o.rollback);
  // A live game is judged by its replay too; its name goes with it.
  bool live = o.live.empty() ? o.name.empty() : !o.name.empty() && o.replay.empty() && !o.edges && !o.rollback;
  // The rollback check begins its game itself, never from the title.
  return o.passes > 0 && o.every >= 0 && replay_alone && recordable && keepable && live &&
         !(o.rollback && o.daily_seed);
}

// Plays one pass of the main loop with the monkey's keys.
void monkey_pass(Run& run) {
  std::vector<KeyEvent> events;
  run.monkey.next_pass(events);
  for (const KeyEvent& e : events) {
    if (e.down) {
      run.fake.press(run.fake.polls, e.scancode);
    } else {
      run.fake.release(run.fake.polls, e.scancode);
    }
  }
  run_pass();
}

// Everything a pass depends on is the game state, the synthesizer, the
// platform (clock and keys) and the monkey: restoring those must replay the
// same passes. A difference means state hidden somewhere else.
int rollback_check(Run& run) {
  constexpr int kReplayPasses = 200;
  set_platform(&run.fake);
  run.fake.set_video_mode(kStartupMode);
  run.fake.open_audio(game_audio_request());
  run.fake.pause_audio(false);
  reset_game_state();
  init_game();
  new_game();
  for (long i = 0; i < run.options.passes; ++i) monkey_pass(run);

  static GameState saved_game;
  static SynthState saved_synth;
  saved_game = game;
  saved_synth = synth;
  FakePlatform saved_fake = run.fake;
  Monkey saved_monkey = run.monkey;
  uint64_t saved_sound = run.sound;

  std::vector<uint64_t> first;
  for (int i = 0; i < kReplayPasses; ++i) {
    monkey_pass(run);
    first.push_back(hash_game_state() ^ hash_frame() ^ run.sound);
  }
  game = saved_game;
  synth = saved_synth;
  run.fake = saved_fake;
  run.monkey = saved_monkey;
  run.sound = saved_sound;
  for (int i = 0; i < kReplayPasses; ++i) {
    monkey_pass(run);
    if ((hash_game_state() ^ hash_frame() ^ run.sound) != first[i]) {
      std::fprintf(stderr, "zentharax-sim: rollback: pass %d after the restore differs from its first run\n", i);
      return 1;
    }
  }
  print_fingerprints(run, "rollback ok", run.options.passes + kReplayPasses);
  return 0;
}

int run_sim(int argc, char** argv) {
  static Run run;  // large; and the fake must outlive the program's atexit work
  std::string option_error;
  if (!parse_options(argc, argv, run.options, option_error)) {
    if (option_error.empty()) {
      std::fputs(kUsage, stderr);
    } else {
      std::fprintf(stderr, "zentharax-sim: %s\n", option_error.c_str());
    }
    return 2;
  }
  if (run.options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!run.options.script.empty()) {
    std::string error;
    if (!read_input_script(run.options.script, run.script, error)) {
      std::fprintf(stderr, "zentharax-sim: %s\n", error.c_str());
      return 1;
    }
  }
  if (!run.options.record_keys.empty()) {
    run.record_keys = std::fopen(run.options.record_keys.c_str(), "wb");
    if (run.record_keys == nullptr) {
      std::fprintf(stderr, "zentharax-sim: %s: cannot be written\n", run.options.record_keys.c_str());
      return 1;
    }
  }
  run.monkey = Monkey(run.options.seed, run.options.escape);
  run.fake.log_calls = false;
  run.fake.drive_audio = true;
  run.fake.after_audio = after_audio;
  // What the callback plays changes only under the audio lock.
  run.fake.guard_audio_state(&synth.voices, offsetof(SynthState, sample_data) - offsetof(SynthState, voices));
  run.fake.after_audio_context = &run;
  if (run.options.rollback) return rollback_check(run);
  play_daily_world(run.options.daily_seed);
  run.fake.after_poll = after_poll;
  run.fake.after_poll_context = &run;
  // The first pass's events; after_poll hands out the rest.
  after_poll(-1, &run);
  run.failure.clear();

  SoundStartWatch watch(run);
  SoundStartLog sounds(watch);
  Platform& platform = run.options.sounds ? static_cast<Platform&>(sounds) : static_cast<Platform&>(watch);
  int status = 0;
  if (!run.options.replay.empty()) {
    status = run_replayed(platform, run.options.replay, "zentharax-sim");
  } else if (!run.options.live.empty()) {
#if ZX_SUBMIT
    status = play_live(platform, run.options.live, run.options.name, "zentharax-sim",
                       [&](Platform& live, GameRecorder::LinesSink lines) {
                         if (run.options.keep_scores) {
                           return run_played(live, run.options.record, "zentharax-sim", std::move(lines));
                         }
                         RunExtras extras;
                         extras.game_lines = std::move(lines);
                         return run.options.record.empty()
                                    ? run_program(live, extras)
                                    : run_recorded(live, run.options.record, "zentharax-sim", extras);
                       });
#else
    std::fputs("zentharax-sim: this build cannot play live (it was built without its network helper)\n", stderr);
    return 2;
#endif
  } else if (run.options.keep_scores) {
    status = run_played(platform, run.options.record, "zentharax-sim");
  } else if (!run.options.record.empty()) {
    status = run_recorded(platform, run.options.record, "zentharax-sim");
  } else {
    status = run_program(platform);
  }
  // Nothing ran: the file was refused, and that is reported already.
  if (status != 0 && run.fake.polls == 0) return status;
  if (run.record_keys) std::fprintf(run.record_keys, "%ld %d down\n", run.options.passes, key::kEscape);
  if (run.record_keys && std::fclose(run.record_keys) != 0) {
    std::fprintf(stderr, "zentharax-sim: %s: cannot be written\n", run.options.record_keys.c_str());
    return 1;
  }
  print_fingerprints(run, "final", run.fake.polls);
  for (const std::string& start : sounds.starts) std::printf("%s\n", start.c_str());
  if (run.options.stats) run.stats.print(stdout);
  if (!run.failure.empty()) {
    std::fprintf(stderr, "zentharax-sim: invariant broken at %s\n", run.failure.c_str());
    return 1;
  }
  if (status != 0) {
    std::fprintf(stderr, "zentharax-sim: the program ended with status %d\n", status);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  open_console_streams();  // a console program: only the LF line ends matter
  // A file or a run that asks for more memory than there is ends in a line,
  // never in an abort.
  try {
    return run_sim(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zentharax-sim: out of memory\n", stderr);
    return 1;
  }
}
