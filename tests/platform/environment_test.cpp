/*
 * Checks how two helpers that write environment variables treat a value already there: one keeps
 * it, even when it is empty, the other replaces it. The variable belongs to the process, not to a
 * fixture, so each test sets its own starting state and unsets the variable when done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/environment.h"

namespace {

constexpr const char* kName = "ZX_ENVIRONMENT_TEST";

std::string value_of(const char* name) {
  const char* v = std::getenv(name);
  // A null becomes a marker text, so unset and empty compare as different.
  return v ? v : "(unset)";
}

TEST(EnvironmentDefault, SetsWhatThePlayerLeftUnset) {
  unsetenv(kName);
  set_env_default(kName, "3");
  EXPECT_EQ(value_of(kName), "3");
  unsetenv(kName);
}

TEST(EnvironmentDefault, ThePlayersOwnValueWins) {
  struct Case {
    const char* players;
    const char* expected;
  };
  // An empty value is a choice too: it stays.
  for (const Case& c : {Case{"1", "1"}, Case{"", ""}, Case{"nearest", "nearest"}}) {
    setenv(kName, c.players, 1);
    set_env_default(kName, "3");
    EXPECT_EQ(value_of(kName), c.expected) << "player's value '" << c.players << "'";
  }
  unsetenv(kName);
}

TEST(Environment, SetReplacesWhatWasThere) {
  for (const char* before : {"1", "", "disk"}) {
    setenv(kName, before, 1);
    set_env(kName, "dummy");
    EXPECT_EQ(value_of(kName), "dummy") << "was '" << before << "'";
  }
  unsetenv(kName);
  set_env(kName, "dummy");
  EXPECT_EQ(value_of(kName), "dummy") << "was unset";
  unsetenv(kName);
}

}  // namespace
