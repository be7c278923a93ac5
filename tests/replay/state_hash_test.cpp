// The fingerprints: a fixed byte form that does not depend on the machine's
// byte order or the compiler's padding, and a field list that leaves nothing
// of the game state out.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "replay/state_hash.h"
#include "state/game_state.h"
#include "state/state_fields.h"

namespace {

struct FieldSpan {
  const unsigned char* start;
  size_t size;
  size_t align;
};

struct SpanRecorder {
  std::vector<FieldSpan> spans;
  template <typename T>
  void operator()(const T& field) {
    spans.push_back({reinterpret_cast<const unsigned char*>(&field), sizeof field, alignof(T)});
  }
};

size_t round_up(size_t n, size_t align) { return (n + align - 1) / align * align; }

}  // namespace

// FNV-1a's published figures, and the values fed least significant byte first:
// the same on a big-endian machine.
TEST(Fingerprint, FixedByteForm) {
  struct Case {
    const char* name;
    void (*feed)(FingerprintHasher&);
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"nothing", [](FingerprintHasher&) {}, {}},
      {"char 'a'", [](FingerprintHasher& h) { h('a'); }, {0x61}},
      {"int32 0x01020304", [](FingerprintHasher& h) { h(int32_t{0x01020304}); }, {4, 3, 2, 1}},
      {"int32 -2", [](FingerprintHasher& h) { h(int32_t{-2}); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"uint32 0xA0B0C0D0", [](FingerprintHasher& h) { h(uint32_t{0xA0B0C0D0}); }, {0xD0, 0xC0, 0xB0, 0xA0}},
      {"float 1.0", [](FingerprintHasher& h) { h(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
      {"float -0.0", [](FingerprintHasher& h) { h(-0.0f); }, {0x00, 0x00, 0x00, 0x80}},
      {"game quantity 1.0", [](FingerprintHasher& h) { h(f32{1.0f}); }, {0x00, 0x00, 0x80, 0x3F}},
      {"uint8 array",
       [](FingerprintHasher& h) {
         const uint8_t a[3] = {7, 8, 9};
         h(a);
       },
       {7, 8, 9}},
      {"int32 array",
       [](FingerprintHasher& h) {
         const int32_t a[2] = {1, 256};
         h(a);
       },
       {1, 0, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    FingerprintHasher hasher;
    c.feed(hasher);
    EXPECT_EQ(hasher.value(), hash_bytes(c.bytes.data(), c.bytes.size())) << c.name;
  }
  EXPECT_EQ(hash_bytes(nullptr, 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(hash_bytes("a", 1), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(hash_bytes("foobar", 6), 0x85944171f73967e8ull);
}

// The fields visited tile the whole state: each starts where the one before
// ends, give or take the padding its alignment asks for. A field missing from
// the list leaves a hole, one listed twice an overlap.
TEST(Fingerprint, EveryFieldOfTheStateCounts) {
  SpanRecorder recorder;
  for_each_state_field(game, recorder);
  ASSERT_FALSE(recorder.spans.empty());
  const auto* base = reinterpret_cast<const unsigned char*>(&game);
  size_t end = 0;
  for (size_t i = 0; i < recorder.spans.size(); ++i) {
    const FieldSpan& f = recorder.spans[i];
    ASSERT_EQ(static_cast<size_t>(f.start - base), round_up(end, f.align)) << "field " << i;
    end = static_cast<size_t>(f.start - base) + f.size;
  }
  EXPECT_EQ(round_up(end, alignof(GameState)), sizeof(GameState));
}

TEST(Fingerprint, PaddingDoesNotCount) {
  reset_game_state();
  uint64_t clean = hash_game_state();
  // The three bytes after an object's 8-bit colour are padding.
  auto* slot = reinterpret_cast<unsigned char*>(&game.object_table[42]);
  size_t after_colour = offsetof(ObjectSlot, colour) + 1;
  ASSERT_LT(after_colour, offsetof(ObjectSlot, points));
  slot[after_colour] = 0xAB;
  EXPECT_EQ(hash_game_state(), clean);
  game.object_table[42].colour = 1;
  EXPECT_NE(hash_game_state(), clean);
  reset_game_state();
}
