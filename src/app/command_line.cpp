/*
 * Turns the arguments into one CommandLine, and holds the help text in pieces that are joined
 * according to whether the build can submit. Arguments are read left to right, filling in fields
 * and flags, and the first mistake ends the parse. Which options go together is judged only after
 * the last argument, so --live may come before or after its --name. Nothing is printed here: a
 * mistake travels back as Action::bad with its text in error.
 */
#include "app/command_line.h"

#include <cstdint>
#include <optional>

#include "parsing/option_number.h"
#include "scores/score_table.h"

namespace {

// As many digits as a number of the command line takes.
constexpr int64_t kMostLiveId = 9'999'999'999;

// The --submit lines go only into the help of a build that can submit.
const char kUsageFirstLine[] =
    "usage: zentharax [--no-sound] [--daily-seed S] [--record FILE | --replay FILE | --watch N]\n";
const char kSubmitUsageLine[] =
    "       zentharax [--no-sound] --daily [--server URL] [--record FILE]\n"
    "       zentharax --submit N --name NAME [--server URL]\n"
    "       zentharax [--no-sound] --watch-live ID [--server URL]\n"
    "       zentharax [--no-sound] --live --name NAME [--server URL] [--daily] [--record FILE]\n";
const char kRunOptions[] =
    "       zentharax --scores | --help | --version\n"
    "  --record FILE  play as usual and write every input of the run to FILE\n"
    "  --replay FILE  show the run recorded in FILE, exactly as it went\n"
    "                 (only F1-F3 and Escape are read from the keyboard)\n"
    "  --scores       print the hall of fame: the ten best games kept\n"
    "  --watch N      show the replay of entry N of the hall of fame, as --replay\n"
    "                 does; it fails if the game does not end with that score\n"
    "  --daily-seed S the game the title begins plays the daily challenge's world\n"
    "                 of seed S (0 to 4294967295), with no server: practice\n";
const char kSubmitOptions[] =
    "  --daily        play today's daily challenge: its seed is asked of the score\n"
    "                 server (--server URL, as for --submit), and the game the\n"
    "                 title begins plays the day's world, the same for everyone;\n"
    "                 --submit sends it to the day's board\n"
    "  --submit N     send entry N's replay to a score server, which re-runs it,\n"
    "                 and print its verdict (verified with its rank, or rejected\n"
    "                 with the server's reason)\n"
    "  --watch-live ID watch live game ID of a score server as it is played, a\n"
    "                 second behind the player; it fails unless the game ends on\n"
    "                 the player's fingerprints\n"
    "  --live         play as usual, every game live on the score server in turn\n"
    "                 (--server URL, as for --submit): watched there as it is\n"
    "                 played, and on the board (verdict printed) when it ends\n"
    "  --name NAME    the name the submitted or live game goes under (1-16\n"
    "                 characters)\n"
    "  --server URL   the score server, e.g. http://127.0.0.1:8080 (else the\n"
    "                 ZENTHARAX_SERVER environment setting; none is built in)\n";
const char kOtherOptionsAndKeys[] =
    "  --no-sound     play without sound (SDL's dummy audio driver), for a\n"
    "                 machine without a sound device\n"
    "  --help         this text\n"
    "  --version      the game's version\n"
    "keys:                              gamepad:\n"
    "  A / Z          up / down         d-pad or left stick up / down\n"
    "  Space          reverse           left face button\n"
    "  right Shift    thrust            right shoulder or right trigger\n"
    "  Return         fire              bottom face button\n"
    "  Tab            smart bomb        top face button\n"
    "  H              hyperspace        left shoulder\n"
    "  P              pause             Start\n"
    "  F12            new game          Back / Select\n"
    "  F1 F2 F3       full screen 320x256, full screen 320x240, window 320x256\n"
    "  F5 F6 F7       normal speed, double speed, normal speed\n"
    "  C              windowed start    right face button (on the start screen)\n"
    "  Escape         quit (on the start screen too)\n";

}  // namespace

// The submit parts go in at two places, because the usage lines come before the notes on the
// options. Making the first piece a std::string is what lets + join the rest, which are plain
// character pointers.
std::string usage_text(bool submits) {
  return std::string(kUsageFirstLine) + (submits ? kSubmitUsageLine : "") + kRunOptions +
         (submits ? kSubmitOptions : "") + kOtherOptionsAndKeys;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  // Kept apart from line.action, which cannot tell: after --help it stays help even when a run
  // option follows.
  bool runs = false;  // one of the run options seen
  // named and served record that the option was seen, whatever its value, so the checks at the end
  // do not depend on the text being non-empty.
  bool named = false;
  bool served = false;
  // Returns a copy of line as filled so far, so fields read before the mistake are still set; a
  // caller has to look at action before using them.
  auto bad = [&line](std::string what) {
    line.action = CommandLine::Action::bad;
    line.error = std::move(what);
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--no-sound") {
      line.no_sound = true;
    } else if (arg == "--help" || arg == "--version") {
      // The first of --help and --version wins, and either replaces a run option seen earlier:
      // "--record F --help" gives help.
      if (line.action != CommandLine::Action::help && line.action != CommandLine::Action::version) {
        line.action = arg == "--help" ? CommandLine::Action::help : CommandLine::Action::version;
      }
    } else if (arg == "--name" || arg == "--server") {
      // Given twice, the last value stands, unlike the run options below, which are refused the
      // second time.
      if (i + 1 >= argc) return bad(arg + (arg == "--name" ? " needs a NAME" : " needs a URL"));
      (arg == "--name" ? line.name : line.server) = argv[++i];
      (arg == "--name" ? named : served) = true;
    } else if (arg == "--daily") {
      line.daily = true;
    } else if (arg == "--live") {
      line.live = true;
    } else if (arg == "--daily-seed") {
      if (i + 1 >= argc) return bad("--daily-seed needs a seed S, 0 to 4294967295");
      std::string error;
      // Read as 64 bits because the highest seed, 4294967295, does not fit a 32-bit int.
      std::optional<int64_t> seed = option_number(arg, argv[++i], 0, UINT32_MAX, error);
      if (!seed) return bad(error);
      line.daily_seed = static_cast<uint32_t>(*seed);
    } else if (arg == "--record" || arg == "--replay" || arg == "--scores" || arg == "--watch" || arg == "--submit" ||
               arg == "--watch-live") {
      // Also refuses the same option twice, as in "--record A --record B".
      if (runs) return bad("give one of --record, --replay, --scores, --watch, --watch-live and --submit, once");
      runs = true;
      // The test above lets in six options, so the last arm can only be --submit. An option added
      // there needs an arm of its own here, or it would be taken for --submit.
      CommandLine::Action action = arg == "--record"       ? CommandLine::Action::record
                                   : arg == "--replay"     ? CommandLine::Action::replay
                                   : arg == "--scores"     ? CommandLine::Action::scores
                                   : arg == "--watch"      ? CommandLine::Action::watch
                                   : arg == "--watch-live" ? CommandLine::Action::watch_live
                                                           : CommandLine::Action::submit;
      // Only play gives way, so an earlier --help or --version stays. The value is still read
      // below, or it would be taken for an option in the next round; so "--help --record" without
      // a file is an error, not help.
      if (line.action == CommandLine::Action::play) line.action = action;
      if (action == CommandLine::Action::record || action == CommandLine::Action::replay) {
        // The next argument is the value whatever it looks like, so a file name may begin with
        // dashes.
        if (i + 1 >= argc) return bad(arg + " needs a FILE");
        line.file = argv[++i];
      } else if (action == CommandLine::Action::watch || action == CommandLine::Action::submit) {
        if (i + 1 >= argc) return bad(arg + " needs an entry number N, 1 to 10");
        std::string error;
        std::optional<int64_t> rank = option_number(arg, argv[++i], 1, kTableEntries, error);
        if (!rank) return bad(error);
        line.rank = static_cast<int>(*rank);
      } else if (action == CommandLine::Action::watch_live) {
        if (i + 1 >= argc) return bad("--watch-live needs a live game's ID");
        std::string error;
        std::optional<int64_t> id = option_number(arg, argv[++i], 1, kMostLiveId, error);
        if (!id) return bad(error);
        // Not narrowed as the rank is: an id of ten digits can go beyond 32 bits.
        line.live_id = *id;
      }
    } else {
      return bad("unknown option '" + arg + "'");
    }
  }
  bool submits = line.action == CommandLine::Action::submit;
  // Help and version are excused from the checks on combinations below, so "--live --help" prints
  // the help without asking for a name.
  bool informs = line.action == CommandLine::Action::help || line.action == CommandLine::Action::version;
  bool plays = line.action == CommandLine::Action::play || line.action == CommandLine::Action::record;
  if (submits && !named) return bad("--submit needs --name NAME, the name the score goes under");
  if (line.live && !informs) {
    if (!plays) return bad("--live goes with play and --record only");
    if (!named) return bad("--live needs --name NAME, the name the live games go under");
  }
  // daily_seed is an optional and is tested for being present, so seed 0 counts as given.
  if (!informs && (line.daily || line.daily_seed)) {
    if (line.daily && line.daily_seed) return bad("give --daily or --daily-seed, not both");
    // Both together were refused just above, so the message names the one that was given.
    if (!plays) return bad(std::string(line.daily ? "--daily" : "--daily-seed") + " goes with play and --record only");
  }
  bool watches_live = line.action == CommandLine::Action::watch_live;
  // Catches a --name or --server that nothing would use. A live run has passed its own checks and
  // takes both. Otherwise --name is always refused here, while --server passes with --daily or
  // --watch-live: "--server U --daily" is accepted, "--server U" alone is not. With both at fault,
  // the message is about --name.
  if (!submits && !informs && !line.live && (named || (served && !line.daily && !watches_live))) {
    return bad(named ? "--name goes with --submit and --live only"
                     : "--server goes with --submit, --live, --watch-live and --daily only");
  }
  return line;
}
