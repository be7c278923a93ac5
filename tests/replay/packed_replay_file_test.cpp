// A game's replay in format 4: its start state packed by zlib, written in
// base64 on start lines, and unpacked to exactly the state's size whatever
// the file claims; every damage is named by its line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "replay/packing.h"
#include "replay/replay_file.h"
#include "replay/state_bytes.h"
#include "state/game_state.h"
#include "support/in_play_state.h"

namespace {

const std::string kFinal = "final 40 state 0123456789abcdef frame fedcba9876543210 starts 00112233445566ff\n";

std::vector<uint8_t> state_in_play() {
  auto g = std::make_unique<GameState>();
  put_in_play(*g);
  g->score = 150;
  g->random_state = 0xdeadbeef;
  // Something that packs less well than zeros, over more than one line.
  for (int i = 0; i < 3000; ++i) g->frame_buffer[i * 29] = static_cast<uint8_t>(i * 7);
  return state_bytes(*g);
}

std::string header(size_t packed, const std::string& start = std::to_string(state_byte_count())) {
  return "zentharax-replay 4 version=" ZX_VERSION " score=150 start=" + start + " packed=" + std::to_string(packed) +
         "\n";
}

// The start lines of these packed bytes.
std::string start_lines(const std::vector<uint8_t>& packed) {
  std::string base64 = base64_text(packed), lines;
  for (size_t i = 0; i < base64.size(); i += kPackedCharsPerLine) {
    lines += "start " + base64.substr(i, kPackedCharsPerLine) + "\n";
  }
  return lines;
}

TEST(PackedReplayFile, TheStartStateIsPackedAndReadsBackWhole) {
  std::vector<uint8_t> state = state_in_play();
  std::string opening = game_replay_opening(150, state);
  std::vector<uint8_t> packed = deflate_bytes(state);
  ASSERT_GT(packed.size(), 768u);  // more than one line
  EXPECT_EQ(opening, header(packed.size()) + start_lines(packed));
  // A packed state is a small part of the hex one (two digits a byte).
  EXPECT_LT(opening.size() * 20, 2 * state.size());

  Replay replay;
  auto error = parse_replay(opening + "0 57 down\n" + kFinal, replay);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  EXPECT_EQ(replay.header.format, 4);
  EXPECT_TRUE(replay.header.of_one_game());
  EXPECT_EQ(replay.header.score, 150);
  EXPECT_EQ(replay.start_state, state);
  EXPECT_EQ(replay.start_lines, static_cast<int32_t>((packed.size() + 767) / 768));
  EXPECT_EQ(replay.line_of(0), 2 + replay.start_lines);
  EXPECT_EQ(replay.starts_hash, 0x00112233445566ffull);
}

TEST(PackedReplayFile, EachDamageNamesItsLine) {
  std::vector<uint8_t> state = state_in_play();
  std::vector<uint8_t> packed = deflate_bytes(state);
  std::string lines = start_lines(packed);
  std::string first = lines.substr(0, lines.find('\n') + 1);
  std::string rest = lines.substr(first.size());
  int last_line = 1 + static_cast<int>((packed.size() + 767) / 768);
  std::string not_base64 = first;
  not_base64[10] = '*';
  // Another state's worth: one byte more, and a megabyte of zeros, which
  // packs to about a kilobyte.
  std::vector<uint8_t> longer = state;
  longer.push_back(0);
  std::vector<uint8_t> bomb = deflate_bytes(std::vector<uint8_t>(1 << 20, 0));
  std::vector<uint8_t> garbled = packed;
  garbled[2] ^= 0x55;
  std::string n = std::to_string(state.size());
  size_t most = packed_size_bound(state.size());
  struct Case {
    const char* name;
    std::string text;
    int line;
    std::string what;
  };
  const Case cases[] = {
      {"no packed size", "zentharax-replay 4 version=" ZX_VERSION " score=150 start=" + n + "\n" + lines + kFinal, 1,
       "the header has no packed= field"},
      {"packed larger than zlib ever makes it", header(most + 1) + lines + kFinal, 1,
       "a packed start state of '" + std::to_string(most + 1) + "' bytes; it packs to at most " + std::to_string(most)},
      {"no packed bytes", header(0) + kFinal, 1, "a packed start state of '0' bytes"},
      {"a state of another size", header(packed.size(), std::to_string(state.size() + 1)) + lines + kFinal, 1,
       "a start state of '" + std::to_string(state.size() + 1) + "' bytes"},
      {"a start line short", header(packed.size()) + first.substr(0, 100) + "\n" + rest + kFinal, 2,
       "expected 1024 base64 characters of the packed start state, got 94"},
      {"not base64", header(packed.size()) + not_base64 + rest + kFinal, 2, "not base64 of the packed start state"},
      {"hex where base64 belongs", header(packed.size()) + "start 00ff\n" + kFinal, 2,
       "expected 1024 base64 characters"},
      {"an entry before the state is whole", header(packed.size()) + first + "0 57 down\n" + rest + kFinal, 3,
       "the start state ends after 768 of its " + std::to_string(packed.size()) + " packed bytes"},
      {"a start line too many", header(packed.size()) + lines + first + kFinal, last_line + 1,
       "a start line after the start state"},
      {"packed bytes that are not zlib's", header(garbled.size()) + start_lines(garbled) + kFinal, last_line,
       "the packed start state does not unpack: not packed by zlib"},
      {"a state one byte too long", header(deflate_bytes(longer).size()) + start_lines(deflate_bytes(longer)) + kFinal,
       0, "the packed start state does not unpack: more than " + n + " bytes"},
      {"a bomb", header(bomb.size()) + start_lines(bomb) + kFinal, 0,
       "the packed start state does not unpack: more than " + n + " bytes"},
      {"a final line without the sound starts",
       header(packed.size()) + lines + "final 40 state 0123456789abcdef frame fedcba9876543210\n", last_line + 1,
       "expected: final POLLS state HASH frame HASH starts HASH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    auto error = parse_replay(c.text, replay);
    ASSERT_TRUE(error);
    // 0: the last start line, however many the packed bytes take.
    if (c.line != 0) EXPECT_EQ(error->line, c.line);
    EXPECT_EQ(error->what.rfind(c.what, 0), 0u) << error->what;
    EXPECT_TRUE(replay.start_state.empty() || replay.start_state.size() == state.size());
  }
}

}  // namespace
