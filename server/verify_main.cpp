// zentharax-verify: reads one submitted replay on standard input and prints
// its verdict as one JSON line. The server runs it in a process of its own,
// with limits, for every game.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "submission.h"
#include "verification.h"

int main() {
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
    Verdict v = verify_game(text);
    out = {{"verified", v.verified}, {"reason", v.reason}};
    if (v.verified) out.update({{"score", v.score}, {"wave", v.wave}, {"passes", v.passes}});
  }
  std::printf("%s\n", out.dump().c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
