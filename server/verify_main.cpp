// zentharax-verify: reads one submitted replay on standard input and prints
// its verdict as one JSON line. The server runs it in a process of its own,
// with limits, for every game.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "replay/start_reference.h"
#include "submission.h"
#include "verification.h"

namespace {

constexpr const char* kUsage =
    "usage: zentharax-verify < REPLAY\n"
    "  reads the replay of one kept game on standard input, plays it again\n"
    "  headless and prints its verdict as one JSON line:\n"
    "  {\"verified\": true, \"reason\": \"\", \"score\": N, \"wave\": N, \"passes\": N}\n"
    "  or {\"verified\": false, \"reason\": \"...\"}; the score server runs it\n"
    "  --help   this text\n";

}  // namespace

// Only running out of memory under the parent's limits can throw now: the
// abort that follows is a verifier that died, which the parent reports.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  // It takes no options: --help is answered, anything else is a mistake
  // rather than a replay.
  if (argc > 1) {
    bool help = std::string(argv[1]) == "--help" && argc == 2;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  // Without the game's data files no game can be judged: that is this
  // program's failure, told by its status, never a verdict on the game.
  StartReference reference;
  if (auto why = make_start_reference(reference)) {
    std::fprintf(stderr, "zentharax-verify: %s\n", why->c_str());
    return 3;
  }
  std::string text;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0 && text.size() <= kMaxSubmissionBytes) {
    text.append(buffer, got);
  }
  nlohmann::json out;
  if (text.size() > kMaxSubmissionBytes) {
    out = {{"verified", false}, {"reason", "larger than 4 MB"}};
  } else {
    Verdict v = verify_game(text, given_start_reference(reference));
    out = {{"verified", v.verified}, {"reason", v.reason}};
    if (v.verified) out.update({{"score", v.score}, {"wave", v.wave}, {"passes", v.passes}});
  }
  // A reason that quotes the submission may hold bytes that are not UTF-8:
  // they are replaced, so the verdict is always printed.
  std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
