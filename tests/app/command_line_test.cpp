// The program's options: each reading of the command line, and the help text
// naming every option and the keys.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"

namespace {

using Action = CommandLine::Action;

// Puts a program name in front, so the parser sees the list as main would get it, with the options
// starting at index 1. The vector is taken by value because the insert changes it, and it is gone
// once this returns; the strings it points at are literals and live on.
CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zentharax");
  // The count includes the program name: {"--watch", "1"} goes in as 3. Unlike main's own argv,
  // the array has no null pointer after its last entry, so the parser must go by the count alone.
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// A table of whole lines checks action, file and error together; the lines after the table check
// the fields it has no column for, such as rank, name and seed.
TEST(CommandLine, EachArgumentList) {
  // The error is compared whole, so rewording a message in the parser means changing its rows
  // here. The file is checked on refused lines too: of "--record a --replay b" the first name,
  // "a", is the one kept.
  struct Case {
    std::vector<const char*> args;
    Action action;
    const char* file;
    const char* error;
  };
  // Rows come in groups per option: accepted, value missing, value out of range, then clashes with
  // other options. Two orders of precedence are fixed here. Help wins over a missing companion, so
  // "--help --live" shows help although --live alone is refused for want of --name. An unknown
  // option wins over help, so "--help -x" is bad. Limits are tested on both sides, as with
  // 4294967295 taken and 4294967296 refused.
  const Case cases[] = {
      {{}, Action::play, "", ""},
      {{"--record", "run.replay"}, Action::record, "run.replay", ""},
      {{"--replay", "run.replay"}, Action::replay, "run.replay", ""},
      {{"--help"}, Action::help, "", ""},
      {{"--version"}, Action::version, "", ""},
      {{"--replay", "r", "--help"}, Action::help, "r", ""},
      {{"--record"}, Action::bad, "", "--record needs a FILE"},
      {{"--replay"}, Action::bad, "", "--replay needs a FILE"},
      {{"--record", "a", "--replay", "b"},
       Action::bad,
       "a",
       "give one of --record, --replay, --scores, --watch, --watch-live and --submit, once"},
      {{"--scores"}, Action::scores, "", ""},
      {{"--scores", "--watch", "1"},
       Action::bad,
       "",
       "give one of --record, --replay, --scores, --watch, --watch-live and --submit, once"},
      {{"--watch", "1"}, Action::watch, "", ""},
      {{"--watch", "10"}, Action::watch, "", ""},
      {{"--watch"}, Action::bad, "", "--watch needs an entry number N, 1 to 10"},
      {{"--watch", "0"}, Action::bad, "", "--watch: expected a whole number from 1 to 10, not '0'"},
      {{"--watch", "11"}, Action::bad, "", "--watch: expected a whole number from 1 to 10, not '11'"},
      {{"--watch", "-1"}, Action::bad, "", "--watch: expected a whole number from 1 to 10, not '-1'"},
      {{"--watch", "2x"}, Action::bad, "", "--watch: expected a whole number from 1 to 10, not '2x'"},
      {{"--watch", ""}, Action::bad, "", "--watch: expected a whole number from 1 to 10, not ''"},
      {{"--submit", "3", "--name", "ada"}, Action::submit, "", ""},
      {{"--name", "ada", "--server", "http://h:1", "--submit", "10"}, Action::submit, "", ""},
      {{"--submit", "3"}, Action::bad, "", "--submit needs --name NAME, the name the score goes under"},
      {{"--submit"}, Action::bad, "", "--submit needs an entry number N, 1 to 10"},
      {{"--submit", "11", "--name", "a"}, Action::bad, "", "--submit: expected a whole number from 1 to 10, not '11'"},
      {{"--submit", "1", "--name"}, Action::bad, "", "--name needs a NAME"},
      {{"--submit", "1", "--name", "a", "--server"}, Action::bad, "", "--server needs a URL"},
      {{"--watch", "1", "--submit", "1", "--name", "a"},
       Action::bad,
       "",
       "give one of --record, --replay, --scores, --watch, --watch-live and --submit, once"},
      {{"--name", "ada"}, Action::bad, "", "--name goes with --submit and --live only"},
      {{"--watch", "2", "--server", "http://h:1"},
       Action::bad,
       "",
       "--server goes with --submit, --live, --watch-live and --daily only"},
      {{"--daily"}, Action::play, "", ""},
      {{"--daily", "--server", "http://h:1", "--record", "d.replay"}, Action::record, "d.replay", ""},
      {{"--daily-seed", "4294967295"}, Action::play, "", ""},
      {{"--record", "r", "--daily-seed", "0"}, Action::record, "r", ""},
      {{"--daily-seed", "7", "--server", "http://h:1"},
       Action::bad,
       "",
       "--server goes with --submit, --live, --watch-live and --daily only"},
      {{"--daily-seed"}, Action::bad, "", "--daily-seed needs a seed S, 0 to 4294967295"},
      {{"--daily-seed", "4294967296"},
       Action::bad,
       "",
       "--daily-seed: expected a whole number from 0 to 4294967295, not '4294967296'"},
      {{"--daily", "--daily-seed", "3"}, Action::bad, "", "give --daily or --daily-seed, not both"},
      {{"--replay", "r", "--daily"}, Action::bad, "r", "--daily goes with play and --record only"},
      {{"--daily-seed", "3", "--watch", "1"}, Action::bad, "", "--daily-seed goes with play and --record only"},
      {{"--submit", "1", "--name", "a", "--daily"}, Action::bad, "", "--daily goes with play and --record only"},
      {{"--watch-live", "12"}, Action::watch_live, "", ""},
      {{"--no-sound", "--server", "http://h:1", "--watch-live", "1"}, Action::watch_live, "", ""},
      {{"--watch-live"}, Action::bad, "", "--watch-live needs a live game's ID"},
      {{"--watch-live", "0"}, Action::bad, "", "--watch-live: expected a whole number from 1 to 9999999999, not '0'"},
      {{"--watch-live", "10000000000"},
       Action::bad,
       "",
       "--watch-live: expected a whole number from 1 to 9999999999, not '10000000000'"},
      {{"--watch-live", "x1"}, Action::bad, "", "--watch-live: expected a whole number from 1 to 9999999999, not 'x1'"},
      {{"--watch-live", "3", "--watch", "1"},
       Action::bad,
       "",
       "give one of --record, --replay, --scores, --watch, --watch-live and --submit, once"},
      {{"--watch-live", "3", "--name", "a"}, Action::bad, "", "--name goes with --submit and --live only"},
      {{"--watch-live", "3", "--daily"}, Action::bad, "", "--daily goes with play and --record only"},
      {{"--live", "--name", "ada"}, Action::play, "", ""},
      {{"--name", "ada", "--server", "http://h:1", "--live", "--record", "l.replay", "--daily"},
       Action::record,
       "l.replay",
       ""},
      {{"--live"}, Action::bad, "", "--live needs --name NAME, the name the live games go under"},
      {{"--live", "--watch", "1", "--name", "a"}, Action::bad, "", "--live goes with play and --record only"},
      {{"--live", "--submit", "1", "--name", "a"}, Action::bad, "", "--live goes with play and --record only"},
      {{"--help", "--live"}, Action::help, "", ""},
      {{"--help", "--name", "ada"}, Action::help, "", ""},
      {{"--fullscreen"}, Action::bad, "", "unknown option '--fullscreen'"},
      {{"run.replay"}, Action::bad, "", "unknown option 'run.replay'"},
      {{"--help", "-x"}, Action::bad, "", "unknown option '-x'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    // Adds the row's arguments to the report of any check that fails in this pass of the loop. It
    // has to stand before the parse and the checks it is to describe.
    SCOPED_TRACE(shown);
    CommandLine line = parse(c.args);
    // EXPECT, not ASSERT, so that one wrong field hides neither the other two nor the rows that
    // follow.
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.file, c.file);
    EXPECT_EQ(line.error, c.error);
  }
  EXPECT_EQ(parse({"--watch", "7"}).rank, 7);
  EXPECT_EQ(parse({"--watch", "10"}).rank, 10);
  // The name must come back with its outer spaces: the parser does not trim it. The options also
  // stand in another order than in the table, since a companion may come before or after the
  // option that needs it.
  CommandLine submit = parse({"--server", "http://127.0.0.1:8080", "--submit", "4", "--name", " a b "});
  EXPECT_EQ(submit.rank, 4);
  EXPECT_EQ(submit.name, " a b ");
  EXPECT_EQ(submit.server, "http://127.0.0.1:8080");
  EXPECT_EQ(parse({"--submit", "4", "--name", "a"}).server, "");
  CommandLine live = parse({"--watch-live", "9999999999", "--server", "https://s.example"});
  // The largest ID allowed, ten nines, is above 4294967295, so the field has to be wider than 32
  // bits.
  EXPECT_EQ(live.live_id, 9999999999);
  EXPECT_EQ(live.server, "https://s.example");
  EXPECT_EQ(parse({"--daily-seed", "4294967295"}).daily_seed, 4294967295u);
  // Zero is a seed like any other and must be accepted; the largest, one line up, fills 32 bits
  // unsigned.
  EXPECT_EQ(parse({"--daily-seed", "0"}).daily_seed, 0u);
  // --daily by itself puts no seed in the result; it only sets its own flag, checked next.
  EXPECT_FALSE(parse({"--daily"}).daily_seed);
  EXPECT_TRUE(parse({"--daily"}).daily);
  EXPECT_FALSE(parse({}).daily);
  EXPECT_EQ(parse({"--daily", "--server", "http://h:2"}).server, "http://h:2");
  CommandLine played_live = parse({"--live", "--server", "http://h:3", "--name", "ada"});
  EXPECT_TRUE(played_live.live);
  EXPECT_EQ(played_live.name, "ada");
  EXPECT_EQ(played_live.server, "http://h:3");
  // Recording a game does not make it a live one; that takes --live as well.
  EXPECT_FALSE(parse({"--record", "r"}).live);
}

// --no-sound goes with every other option, in any place, and changes nothing
// else the line says.
TEST(CommandLine, NoSoundGoesWithEveryOption) {
  struct Case {
    std::vector<const char*> args;
    Action action;
    bool no_sound;
  };
  // An option that needs a value takes the next argument whatever it looks like, which is why the
  // FILE row expects false. In the last row the flag was read before the unknown option, and it
  // stays set although the line is refused.
  const Case cases[] = {
      {{}, Action::play, false},
      {{"--no-sound"}, Action::play, true},
      {{"--no-sound", "--record", "r"}, Action::record, true},
      {{"--replay", "r", "--no-sound"}, Action::replay, true},
      {{"--watch", "3", "--no-sound"}, Action::watch, true},
      {{"--no-sound", "--help"}, Action::help, true},
      {{"--record", "--no-sound"}, Action::record, false},  // the FILE is named --no-sound
      {{"--no-sound", "--nosound"}, Action::bad, true},
  };
  for (const Case& c : cases) {
    CommandLine line = parse(c.args);
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.no_sound, c.no_sound) << shown;
  }
  // The flag takes no value, so the arguments after it must not shift: 4 still belongs to --watch.
  EXPECT_EQ(parse({"--no-sound", "--watch", "4"}).rank, 4);
  EXPECT_EQ(parse({"--replay", "r", "--no-sound"}).file, "r");
}

TEST(CommandLine, HelpNamesEveryOptionAndTheKeys) {
  std::string help = usage_text(true);
  // The space that ends "--daily " matters: without it the word would also be found inside
  // "--daily-seed".
  for (const char* word :
       {"--daily-seed S", "--daily ",    "--record FILE",   "--replay FILE", "--scores",     "--watch N",
        "--submit N",     "--name NAME", "--watch-live ID", "--live ",       "--server URL", "ZENTHARAX_SERVER",
        "--no-sound",     "--help",      "--version",       "right Shift",   "Return",       "Tab",
        "Space",          "F1 F2 F3",    "F5 F6 F7",        "F12",           "Escape",       "P "}) {
    // The word may stand anywhere in the text; neither order nor line is checked here.
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// A build that cannot submit lists none of --submit's options, and every
// other line as the one that can.
TEST(CommandLine, HelpOfABuildThatCannotSubmitLeavesOutItsOptionsAlone) {
  const std::string with = usage_text(true);
  const std::string without = usage_text(false);
  // Again "--daily " carries its space, so that a line for --daily-seed, which goes without a
  // server, does not count as a hit.
  for (const char* word : {"--submit", "--name", "--server", "ZENTHARAX_SERVER", "--daily ", "--watch-live", "--live "})
    EXPECT_EQ(without.find(word), std::string::npos) << word;
  std::istringstream lines(without);
  size_t at = 0;
  for (std::string line; std::getline(lines, line);) {
    // Each search starts where the last match began, so the shared lines must also keep their
    // order. The newline is added back because getline drops it, and it ties the match to the end
    // of a line.
    at = with.find(line + "\n", at);
    // Has to stop the test: with at left at npos, the searches for all later lines would fail too
    // and bury the one that matters.
    ASSERT_NE(at, std::string::npos) << line;
  }
  // The loop alone would pass if both texts were the same; being shorter shows that something was
  // left out.
  EXPECT_LT(without.size(), with.size());
}

// Each key's line names the gamepad control that presses it.
TEST(CommandLine, HelpNamesTheGamepadControlBesideEachKey) {
  const std::string help = usage_text(true);
  // Keys are written with the two spaces before and the one after, so that "  P " finds the key's
  // entry and not a letter P inside a word.
  const std::pair<const char*, const char*> lines[] = {
      {"  A / Z ", "d-pad or left stick up / down"},
      {"  Space ", "left face button"},
      {"  right Shift ", "right shoulder or right trigger"},
      {"  Return ", "bottom face button"},
      {"  Tab ", "top face button"},
      {"  H ", "left shoulder"},
      {"  P ", "Start"},
      {"  C ", "right face button (on the start screen)"},
      {"  F12 ", "Back / Select"},
  };
  for (const auto& [key, control] : lines) {
    size_t at = help.find(key);
    // Must stop here when the key is missing, as substr throws when started at npos.
    ASSERT_NE(at, std::string::npos) << key;
    // Cuts out the one line, so a control named beside another key does not count. An entry at 100
    // whose newline is at 140 gives 40 characters; with no newline left, substr runs to the end of
    // the text.
    std::string line = help.substr(at, help.find('\n', at) - at);
    EXPECT_NE(line.find(control), std::string::npos) << line;
  }
  // Takes everything from the Escape entry to the end of the help, not just its line. A line added
  // below it that mentions a button would therefore fail the next check.
  std::string escape = help.substr(help.find("  Escape "));
  EXPECT_EQ(escape.find("button"), std::string::npos) << "Escape stays on the keyboard";
}

}  // namespace
