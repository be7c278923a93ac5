// The frames the game and its network helper speak: every kind comes
// through whole in any pieces, and a stream that breaks the protocol is
// refused before anything past a bound is kept.
#include "net/net_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns frames into bytes with frame_bytes and reads them back through FrameReader, checking good,
// broken and unfinished streams. Bytes go in through add, and next is called until it has nothing
// more, since one piece may complete several frames or none. An empty result alone does not tell
// waiting from refusal: error() stays empty while a frame is unfinished and is set once the stream
// is broken.
std::vector<Frame> read_in_pieces(const std::string& bytes, size_t piece) {
  FrameReader reader;
  std::vector<Frame> frames;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    reader.add(std::string_view(bytes).substr(at, piece));
    while (auto frame = reader.next()) frames.push_back(*frame);
  }
  EXPECT_EQ(reader.error(), "");
  return frames;
}

}  // namespace

TEST(NetFrames, EveryKindComesThroughWholeInAnyPieces) {
  // The length is passed because the text holds a zero byte, where a plain C string would end.
  std::string body("a body\nwith line ends, \0 a zero byte and more\n", 46);
  const std::vector<Frame> sent{
      {FrameKind::get, 1, {}, {"http://127.0.0.1:8080/api/games/7"}},
      {FrameKind::post, 2, {}, {"http://127.0.0.1:8080/api/games?name=ada", body}},
      {FrameKind::reply, 2, {202, -1}, {"{\"id\": 7}"}},
      {FrameKind::reply, 4294967295u, {503, 30}, {""}},
      {FrameKind::failed, 1, {}, {"Could not connect to server"}},
  };
  std::string bytes;
  for (const Frame& f : sent) bytes += frame_bytes(f);
  for (size_t piece : {size_t{1}, size_t{7}, bytes.size()}) {
    std::vector<Frame> got = read_in_pieces(bytes, piece);
    ASSERT_EQ(got.size(), sent.size()) << "in pieces of " << piece;
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(got[i].kind, sent[i].kind);
      EXPECT_EQ(got[i].id, sent[i].id);
      EXPECT_EQ(got[i].numbers, sent[i].numbers);
      EXPECT_EQ(got[i].parts, sent[i].parts);
    }
  }
}

// A header line gives the kind, the id, any numbers and a length for each part. The two cases over
// a bound announce a length without sending that many bytes, so the header alone must cause the
// refusal; the last case must be refused without a newline ever coming.
TEST(NetFrames, AStreamThatBreaksTheProtocolIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"an unknown kind", "delete 1 4\nhttp"},
      {"a part missing", "post 1 4\nhttp"},
      {"a number too many", "get 1 2 4\nhttp"},
      {"an id that is no number", "get one 4\nhttp"},
      {"a negative length", "failed 1 -4\n"},
      {"a status that is no number", "reply 1 2x2 -1 0\n"},
      {"an answer over its bound", "reply 1 200 -1 " + std::to_string(kMaxAnswerBytes + 1) + "\n"},
      {"a body over its bound", "post 1 4 " + std::to_string(kMaxRequestBodyBytes + 1) + "\nhttp"},
      {"a header line with no end", std::string(300, '7')},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.add(c.bytes);
    EXPECT_FALSE(reader.next().has_value()) << c.what;
    EXPECT_NE(reader.error(), "") << c.what;
    // Nothing after a break is believed, even a good frame.
    reader.add(frame_bytes({FrameKind::failed, 2, {}, {"late"}}));
    // The break is permanent: a reader that looked for the next good header would return the late
    // frame here.
    EXPECT_FALSE(reader.next().has_value()) << c.what;
  }
}

TEST(NetFrames, AFrameWaitsForItsWholeBody) {
  FrameReader reader;
  std::string bytes = frame_bytes({FrameKind::reply, 3, {200, -1}, {"{\"status\": \"verified\"}"}});
  // Holding back just the last byte shows that a complete header and nearly all of the body still
  // yield no frame.
  reader.add(bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_EQ(reader.error(), "");
  reader.add(bytes.substr(bytes.size() - 1));
  auto frame = reader.next();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->parts[0], "{\"status\": \"verified\"}");
}
