// The replay of one game: the header with its score and state size, the
// start state's lines, and every way they can be damaged, named by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "replay/replay_file.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "state/game_state.h"
#include "support/in_play_state.h"

namespace {

// Ends in a newline, so it can be appended to any text made of whole lines. A game's replay that
// lacks such a line is refused as cut short.
const std::string kFinal = "final 40 state 0123456789abcdef frame fedcba9876543210\n";

// Format 3's header: the start state as hex.
std::string header(size_t bytes) { return old_game_replay_header(150, bytes); }

// A state in play with fields of each width set, the object table's too.
std::unique_ptr<GameState> some_game() {
  auto g = std::make_unique<GameState>();
  // Comes first, so that the values set below are not overwritten by it. The score of 150 is the
  // one header() writes as well.
  put_in_play(*g);
  g->score = 150;
  // Four different bytes with the top bit set, so a slip in byte order would show when it is read
  // back.
  g->random_state = 0xdeadbeef;
  // A quarter is exact in binary, so the value can be compared for equality after the round trip.
  g->ship_x = 212.25f;
  g->object_table[40].colour = 0xe3;
  g->message_text[0] = 'W';
  return g;
}

std::vector<uint8_t> some_state() { return state_bytes(*some_game()); }

}  // namespace

TEST(GameReplayFile, TheStartStateReadsBackFieldByField) {
  std::vector<uint8_t> bytes = some_state();
  ASSERT_EQ(bytes.size(), state_byte_count());
  std::string text = header(bytes.size()) + replay_start_lines(bytes) + "0 57 down\n" + kFinal;
  Replay replay;
  auto error = parse_replay(text, replay);
  // The message is built only when the assertion fails, so error is read through only when it
  // holds something.
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  EXPECT_TRUE(replay.header.of_one_game());
  EXPECT_EQ(replay.header.score, 150);
  EXPECT_EQ(replay.start_state, bytes);
  // The number of lines is the byte count divided by the bytes per line, rounded up: at 1024 bytes
  // a line, 1025 bytes would take (1025 + 1023) / 1024 = 2 lines.
  EXPECT_EQ(replay.start_lines, static_cast<int32_t>((bytes.size() + kStartBytesPerLine - 1) / kStartBytesPerLine));
  // The entry's line is counted after the start lines.
  EXPECT_EQ(replay.line_of(0), 2 + replay.start_lines);

  auto g = std::make_unique<GameState>();
  ASSERT_TRUE(state_from_bytes(replay.start_state, *g));
  EXPECT_EQ(g->score, 150);
  EXPECT_EQ(g->random_state, 0xdeadbeefu);
  EXPECT_EQ(g->ship_x.value, 212.25f);
  EXPECT_EQ(g->object_table[40].colour, 0xe3);
  EXPECT_EQ(g->message_text[0], 'W');
  // Compares the restored state with a newly built one by hash, beyond the five fields looked at
  // above.
  EXPECT_EQ(hash_game_state(*g), hash_game_state(*some_game()));
}

TEST(GameReplayFile, AStateOfAnotherSizeIsNotRestored) {
  auto g = std::make_unique<GameState>();
  // Differs from the 150 inside the bytes, so a restore that wrote the score before refusing would
  // be noticed.
  g->score = 77;
  std::vector<uint8_t> bytes = some_state();
  bytes.pop_back();
  EXPECT_FALSE(state_from_bytes(bytes, *g));
  EXPECT_EQ(g->score, 77);
}

TEST(GameReplayFile, EachDamageNamesItsLine) {
  std::vector<uint8_t> bytes = some_state();
  size_t n = bytes.size();
  std::string lines = replay_start_lines(bytes);
  // Keeps its newline, so first_line + rest is the full set of start lines again and a case can
  // swap or shorten the first one alone.
  std::string first_line = lines.substr(0, lines.find('\n') + 1);
  std::string rest = lines.substr(first_line.size());
  std::string upper = first_line;
  // "start " takes six characters, so index 6 is the first hex digit and index 7 the second. The
  // expected 'A0' and '0g' rely on the state's first byte being written as 00.
  upper[6] = 'A';
  std::string odd = first_line;
  odd[7] = 'g';
  auto broken = some_game();
  // One past the last slot: the valid indices are 0 to 19, so 20 is the smallest value refused.
  // The lines themselves are well formed; it is the state in them that is wrong.
  broken->next_shot = kShotSlots;
  std::vector<uint8_t> unreachable = state_bytes(*broken);
  int last_start_line = 1 + static_cast<int>((n + kStartBytesPerLine - 1) / kStartBytesPerLine);
  struct Case {
    const char* name;
    std::string text;
    int line;
    std::string what;
  };
  const Case cases[] = {
      {"no score", "zentharax-replay 3 version=" ZX_VERSION " start=" + std::to_string(n) + "\n" + lines + kFinal, 1,
       "the header has no score= field"},
      {"no start", "zentharax-replay 3 version=" ZX_VERSION " score=150\n" + kFinal, 1,
       "the header has no start= field"},
      {"a negative score", "zentharax-replay 3 version=" ZX_VERSION " score=-1 start=" + std::to_string(n) + "\n", 1,
       "not a score: '-1'"},
      {"a state of another size", header(n + 1) + lines + kFinal, 1,
       "a start state of '" + std::to_string(n + 1) + "' bytes; this game's state has " + std::to_string(n)},
      {"a score in a whole run's replay", "zentharax-replay 2 version=" ZX_VERSION " score=150\n" + kFinal, 1,
       "an unknown header field 'score'"},
      {"an entry before the state is whole", header(n) + first_line + "0 57 down\n" + rest + kFinal, 3,
       "the start state ends after 1024 of its " + std::to_string(n) + " bytes"},
      {"a final line instead of the state", header(n) + kFinal, 2, "the start state ends after 0 of its"},
      {"a start line too many", header(n) + lines + first_line + kFinal, last_start_line + 1,
       "a start line after the start state"},
      {"a short start line", header(n) + first_line.substr(0, 100) + "\n" + rest + kFinal, 2,
       "expected 1024 bytes of the start state, got 94 hex digits"},
      {"upper-case hex", header(n) + upper + rest + kFinal, 2, "not hex digits: 'A0'"},
      {"not hex", header(n) + odd + rest + kFinal, 2, "not hex digits: '0g'"},
      {"two words of hex", header(n) + "start 00 00\n" + kFinal, 2, "expected: start HEX"},
      {"a state no game reaches", header(n) + replay_start_lines(unreachable) + kFinal, 2,
       "a start state no game reaches: next_shot = 20, outside 0 to 19"},
      {"cut short after its state", header(n) + lines + "0 57 down\nflush 1\n", last_start_line + 3,
       "a game's replay without its final line: cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    auto error = parse_replay(c.text, replay);
    // Has to stop the test when the text was accepted, as the next lines read through error.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, c.line);
    // rfind from position 0 matches at the very start or not at all, so this is a prefix test: an
    // expected text may leave off the tail of the message, as "ends after 0 of its" does.
    EXPECT_EQ(error->what.rfind(c.what, 0), 0u) << error->what;
  }
}

// Whatever the game uses to index an array, as a coordinate or as a count
// is checked in a start state, so a hand-made file cannot make it read or
// write past them, or overflow a number; the refusal names the field.
TEST(GameReplayFile, EveryIndexCoordinateAndCountOfTheStartStateIsChecked) {
  // damage is a plain function pointer, so the lambdas in the table cannot capture anything; what
  // is the refusal without the opening words that all cases share.
  struct Case {
    const char* name;
    void (*damage)(GameState&);
    const char* what;
  };
  // Many values sit just outside their range, so a limit that is off by one shows: row 240 against
  // 239, partner 100 against 99, sprite_bottom_row 17 against 16. Others are NaN, infinity or the
  // ends of int32. Indices at the far end of an array, such as terrain_height[1919] or
  // particle_vy[119], show that the scan reaches the last element.
  const Case cases[] = {
      {"no game set up", [](GameState& g) { g.next_bonus_score = 0; }, "no game set up in it"},
      {"a terrain row below the frame", [](GameState& g) { g.terrain_line[5] = kScreenHeight; },
       "terrain_line[5] = 240, outside 51 to 239"},
      {"a terrain row in the scanner", [](GameState& g) { g.terrain_line[1919] = 50; },
       "terrain_line[1919] = 50, outside 51 to 239"},
      {"a negative ground row", [](GameState& g) { g.terrain_height[1919] = -1; },
       "terrain_height[1919] = -1, outside 67 to 228"},
      // Ground rows 0 to 15 put skimming abductors above the frame buffer,
      // and row 10 among the keys just before it.
      {"ground row 0", [](GameState& g) { g.terrain_height[700] = 0; }, "terrain_height[700] = 0, outside 67 to 228"},
      {"ground row 10", [](GameState& g) { std::fill_n(g.terrain_height, kTerrainColumns, 10); },
       "terrain_height[0] = 10, outside 67 to 228"},
      {"ground row 15", [](GameState& g) { g.terrain_height[3] = 15; }, "terrain_height[3] = 15, outside 67 to 228"},
      {"a ground row a colonist would stand below the frame", [](GameState& g) { g.terrain_height[9] = 229; },
       "terrain_height[9] = 229, outside 67 to 228"},
      // Arrays are scanned four values at a time, then one by one past the
      // last four: a bad value in any lane and in the leftovers is found.
      {"a spark with no number for a place", [](GameState& g) { g.particle_x[2] = std::nanf(""); },
       "particle_x[2] = nan, outside -1e+06 to 1e+06"},
      {"the last spark racing off", [](GameState& g) { g.particle_vy[kParticleSlots - 1] = 2.0e6f; },
       "particle_vy[119] = 2e+06, outside -1e+06 to 1e+06"},
      {"a spark's timer below zero", [](GameState& g) { g.particle_timer[0] = -1; },
       "particle_timer[0] = -1, outside 0 to 1073741824"},
      {"the last piece of debris with no number for a place",
       [](GameState& g) { g.debris_x[kDebrisPieces - 1] = std::nanf(""); },
       "debris_x[49] = nan, outside -1e+06 to 1e+06"},
      {"the last award's timer endless",
       [](GameState& g) { g.award_timer[kAwardSlots - 1] = std::numeric_limits<float>::infinity(); },
       "award_timer[4] = inf, not a finite number"},
      {"a spent shot with no number for a speed", [](GameState& g) { g.shot_vx[13] = std::nanf(""); },
       "shot_vx[13] = nan, not a finite number"},
      {"a sprite taller than its cell", [](GameState& g) { g.sprite_bottom_row[3] = kSpriteSide + 1; },
       "sprite_bottom_row[3] = 17, outside 0 to 16"},
      {"a partner past the table", [](GameState& g) { g.object_table[12].partner = kObjectSlots; },
       "object_table.partner[12] = 100, outside 0 to 99"},
      {"a sprite past the sheet in an empty slot", [](GameState& g) { g.object_table[80].sprite = kSpriteCount; },
       "object_table.sprite[80] = 40, outside 0 to 37"},
      // Summed as plain ints, these two would wrap round to sprite 0.
      {"sprite and frame that overflow their sum",
       [](GameState& g) {
         // Both fields are out of range, yet the refusal names the sprite alone: one fault is
         // reported, not a list.
         g.object_table[3].sprite = INT32_MIN;
         g.object_table[3].frame = INT32_MIN;
       },
       "object_table.sprite[3] = -2147483648, outside 0 to 37"},
      {"a frame past the three", [](GameState& g) { g.object_table[3].frame = 3; },
       "object_table.frame[3] = 3, outside 0 to 2"},
      {"a ship sprite whose frame takes it past the sheet",
       [](GameState& g) {
         // The sheet has 40 sprites, numbered 0 to 39, and a frame adds up to 2. Sprite 37 can
         // reach 39, but 38 + 2 would be 40. Frame 0 here shows that 38 is refused whatever the
         // current frame is.
         g.ship_sprite = 38;
         g.ship_frame = 0;
       },
       "ship_sprite = 38, outside 0 to 37"},
      {"a ship facing nowhere", [](GameState& g) { g.ship_facing = 0; }, "ship_facing = 0, neither -1 nor 1"},
      {"a score colour past the cycle", [](GameState& g) { g.score_colour_index = 5; },
       "score_colour_index = 5, outside 0 to 4"},
      {"a message without its end", [](GameState& g) { std::memset(g.message_text, 'A', sizeof g.message_text); },
       "message_text's length = 256, outside 0 to 40"},
      {"a message longer than the line", [](GameState& g) { std::memset(g.message_text, 'A', 41); },
       "message_text's length = 41, outside 0 to 40"},
      {"an award far above the screen",
       [](GameState& g) {
         // The slot is made active and its sprite is within 29 to 32, which leaves the row as the
         // fault to be named.
         g.award_active[2] = 1;
         g.award_x[2] = 100;
         g.award_sprite[2] = 29;
         g.award_y[2] = -1000;
       },
       "award_y[2] = -1000, outside 51 to 242"},
      {"an award sprite between frames",
       [](GameState& g) {
         // Row 100 is within 51 to 242, so the refusal has to come from the sprite, one past the
         // last allowed.
         g.award_active[0] = 1;
         g.award_y[0] = 100;
         g.award_sprite[0] = 33;
       },
       "award_sprite[0] = 33, outside 29 to 32"},
      {"an object too far to convert to a column", [](GameState& g) { g.object_table[15].x = 3.0e9f; },
       "object_table.x[15] = 3e+09, outside -1e+06 to 1e+06"},
      {"a waiting object with no number for a row",
       [](GameState& g) { g.object_table[15].y = std::numeric_limits<float>::quiet_NaN(); },
       "object_table.y[15] = nan, outside -1e+06 to 1e+06"},
      {"a live shot too far to convert",
       [](GameState& g) {
         // Converting a float this large to an int is undefined in C++, so the range has to be
         // checked while the value is still a float.
         g.shot_active[4] = 1;
         g.shot_y[4] = -1.0e30f;
       },
       "shot_y[4] = -1e+30, outside -1e+06 to 1e+06"},
      {"a laser racing off",
       [](GameState& g) {
         // The position is in order and the speed is not: 100 + INT32_MAX would overflow at the
         // first move.
         g.laser_active[1] = 1;
         g.laser_x[1] = 100;
         g.laser_y[1] = 100;
         g.laser_dx[1] = INT32_MAX;
       },
       "laser_dx[1] = 2147483647, outside -8 to 8"},
      {"a score about to overflow", [](GameState& g) { g.score = INT32_MAX - 100; },
       "score = 2147483547, outside 0 to 1073741824"},
      {"a timer counting down from below zero", [](GameState& g) { g.message_timer = INT32_MIN; },
       "message_timer = -2147483648, outside 0 to 1073741824"},
      {"a waiting time about to overflow", [](GameState& g) { g.object_table[30].spawn_delay = INT32_MAX; },
       "object_table.spawn_delay[30] = 2147483647, outside 0 to 1073741824"},
      {"a wave whose set-up overflows", [](GameState& g) { g.wave = INT32_MAX; },
       "wave = 2147483647, outside 1 to 10000"},
      {"a siren level no note converts", [](GameState& g) { g.siren_level = 1.0e20f; },
       "siren_level = 1e+20, outside 0 to 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for every case, so each state carries one case's damage and nothing from the case
    // before.
    auto g = some_game();
    c.damage(*g);
    std::vector<uint8_t> bytes = state_bytes(*g);
    Replay replay;
    auto error = parse_replay(header(bytes.size()) + replay_start_lines(bytes) + kFinal, replay);
    ASSERT_TRUE(error);
    // The whole state is judged once it has been read, so the fault is placed on the first start
    // line, even for a field whose bytes stand on a later one.
    EXPECT_EQ(error->line, 2);
    // Unlike the test above, this compares the full message, so the field, its index, the value
    // and the limits must all match.
    EXPECT_EQ(error->what, std::string("a start state no game reaches: ") + c.what);
  }
}
