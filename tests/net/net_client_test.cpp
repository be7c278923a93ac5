// The game's side of the network helper: the helper is found where the game
// or its install put it, and a helper that ends or answers out of turn fails
// the requests it left, at once, rather than leaving the game waiting.
#include "net/net_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;

struct TempTree {
  fs::path root =
      fs::temp_directory_path() / ("zx-net-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempTree() { fs::create_directories(root); }
  ~TempTree() { fs::remove_all(root); }
  void file(const fs::path& relative, const std::string& text = "#!/bin/sh\n") const {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
    fs::permissions(root / relative, fs::perms::owner_all);
  }
};

}  // namespace

TEST(NetClient, TheHelperIsFoundBesideTheGameElseWhereItsInstallPutsIt) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string found;  // relative to the tree; "" for none
  };
  const std::vector<Case> cases{
      {"beside the game (a build)", {"bin/zentharax-net"}, "bin/zentharax-net"},
      {"installed", {"libexec/zentharax/zentharax-net"}, "libexec/zentharax/zentharax-net"},
      {"both: the one beside", {"bin/zentharax-net", "libexec/zentharax/zentharax-net"}, "bin/zentharax-net"},
      {"a directory of that name is no helper", {"bin/zentharax-net/x"}, ""},
      {"nowhere", {"libexec/other/zentharax-net"}, ""},
  };
  for (const Case& c : cases) {
    TempTree tree;
    for (const std::string& f : c.files) tree.file(f);
    std::string want = c.found.empty() ? "" : (tree.root / c.found).lexically_normal().string();
    EXPECT_EQ(find_net_helper((tree.root / "bin").string(), "../libexec/zentharax"), want) << c.what;
  }
  EXPECT_EQ(find_net_helper("", "../libexec/zentharax"), "");
}

TEST(NetClient, AHelperThatFailsTheProtocolFailsEveryRequestItLeft) {
  struct Case {
    const char* what;
    const char* program;
    const char* failure;
  };
  const std::vector<Case> cases{
      {"a helper that ends at once", "/bin/true", "the network helper ended"},
      // cat sends our own request back: a helper asking, not answering.
      {"a helper that sends requests", "/bin/cat", "the network helper sent a request"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto helper = ChildProcess::start(c.program, why);
    ASSERT_TRUE(helper) << why;
    NetClient net(std::move(helper));
    uint32_t first = net.send({false, "http://127.0.0.1:9/a", ""});
    NetAnswer second = net.exchange({true, "http://127.0.0.1:9/b", "body"});
    EXPECT_EQ(second.status, 0) << c.what;
    EXPECT_EQ(second.failure, c.failure) << c.what;
    auto left = net.next(std::chrono::milliseconds(0));
    ASSERT_TRUE(left.has_value()) << c.what;
    EXPECT_EQ(left->id, first) << c.what;
    EXPECT_EQ(left->failure, c.failure) << c.what;
    EXPECT_FALSE(net.next(std::chrono::milliseconds(0)).has_value()) << c.what;
  }
}

// Answers come as the helper gives them, each by its id, and asking for
// one with nothing come does not wait.
TEST(NetClient, AnswersComeInTheOrderTheyArriveEachToItsRequest) {
  TempTree tree;
  // Takes two requests, answers the second first, then waits for its input's end.
  tree.file("helper",
            "#!/bin/sh\n"
            "read -r kind first length; head -c \"$length\" >/dev/null\n"
            "read -r kind second length; head -c \"$length\" >/dev/null\n"
            "printf 'reply %s 200 30 6\\nsecond' \"$second\"\n"
            "printf 'failed %s 7\\nrefused' \"$first\"\n"
            "exec cat >/dev/null\n");
  std::string why;
  auto helper = ChildProcess::start((tree.root / "helper").string(), why);
  ASSERT_TRUE(helper) << why;
  NetClient net(std::move(helper));
  uint32_t first = net.send({false, "http://127.0.0.1:9/first", ""});
  uint32_t second = net.send({true, "http://127.0.0.1:9/second", "a body\n"});
  ASSERT_NE(first, second);
  auto a = net.next(std::chrono::seconds(30));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->id, second);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->retry_after, 30);
  EXPECT_EQ(a->body, "second");
  auto b = net.next(std::chrono::seconds(30));
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->id, first);
  EXPECT_EQ(b->status, 0);
  EXPECT_EQ(b->failure, "refused");
  // The helper is still there, with nothing more to say.
  EXPECT_FALSE(net.next(std::chrono::milliseconds(0)).has_value());
}

TEST(NetClient, AProgramThatIsNotThereSaysSo) {
  std::string why;
  EXPECT_EQ(ChildProcess::start("/nonexistent/zentharax-net", why), nullptr);
  EXPECT_EQ(why, "no such file");
}
