// A game's replay in format 4: its start state packed by zlib, written in
// base64 on start lines, and unpacked to exactly the state's size whatever
// the file claims; every damage is named by its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "replay/packing.h"
#include "replay/replay_file.h"
#include "replay/start_reference.h"
#include "replay/state_bytes.h"
#include "replay/state_hash.h"
#include "state/game_state.h"
#include "support/in_play_state.h"

namespace {

// Closes the well-formed texts below. It claims 40 polls, so an entry in poll 0 fits, and its last
// 16 hex digits are the value the first test expects back as starts_hash.
const std::string kFinal = "final 40 state 0123456789abcdef frame fedcba9876543210 starts 00112233445566ff\n";

// A state that isn't all zeros: make_unique zeroes it, then the fields set here give it content.
// The loop's last write is at 2999 * 29 = 86971, so frame_buffer must be longer than that.
std::vector<uint8_t> state_in_play() {
  auto g = std::make_unique<GameState>();
  put_in_play(*g);
  g->score = 150;
  g->random_state = 0xdeadbeef;
  // Something that packs less well than zeros, over more than one line.
  for (int i = 0; i < 3000; ++i) g->frame_buffer[i * 29] = static_cast<uint8_t>(i * 7);
  return state_bytes(*g);
}

// Builds the header by hand, apart from the writer under test. The sizes are the caller's to
// choose, so a case can claim a packed or unpacked size that its start lines don't bear out.
// ZX_VERSION is a string literal and joins its neighbours at compile time.
std::string header(size_t packed, const std::string& start = std::to_string(state_byte_count())) {
  return "zentharax-replay 4 version=" ZX_VERSION " score=150 start=" + start + " packed=" + std::to_string(packed) +
         "\n";
}

// The start lines of these packed bytes.
std::string start_lines(const std::vector<uint8_t>& packed) {
  // All the bytes are encoded as one text and cut afterwards, so padding can only stand on the
  // last line. A full line has 1024 characters, which carry 768 bytes.
  std::string base64 = base64_text(packed), lines;
  for (size_t i = 0; i < base64.size(); i += kPackedCharsPerLine) {
    // substr stops at the end of the text, so the last line may be shorter; empty input gives no
    // lines at all.
    lines += "start " + base64.substr(i, kPackedCharsPerLine) + "\n";
  }
  return lines;
}

TEST(PackedReplayFile, TheStartStateIsPackedAndReadsBackWhole) {
  std::vector<uint8_t> state = state_in_play();
  std::string opening = game_replay_opening(150, state);
  std::vector<uint8_t> packed = deflate_bytes(state);
  // Below this size there would be a single start line, and neither the cutting nor the line count
  // further down would be tested.
  ASSERT_GT(packed.size(), 768u);  // more than one line
  // The whole text is compared, so a change in field order, spacing or line length fails here even
  // if the parser would accept it.
  EXPECT_EQ(opening, header(packed.size()) + start_lines(packed));
  // A packed state is a small part of the hex one (two digits a byte).
  EXPECT_LT(opening.size() * 20, 2 * state.size());

  Replay replay;
  // parse_replay returns an empty optional on success; otherwise the error holds the line and the
  // message, which the next assertion prints.
  auto error = parse_replay(opening + "0 57 down\n" + kFinal, replay);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  EXPECT_EQ(replay.header.format, 4);
  EXPECT_TRUE(replay.header.of_one_game());
  EXPECT_EQ(replay.header.score, 150);
  EXPECT_EQ(replay.start_state, state);
  // Rounds up to whole lines of 768 bytes: 1000 packed bytes would give 1767 / 768 = 2 lines.
  EXPECT_EQ(replay.start_lines, static_cast<int32_t>((packed.size() + 767) / 768));
  EXPECT_EQ(replay.line_of(0), 2 + replay.start_lines);
  EXPECT_EQ(replay.starts_hash, 0x00112233445566ffull);
}

TEST(PackedReplayFile, EachDamageNamesItsLine) {
  std::vector<uint8_t> state = state_in_play();
  std::vector<uint8_t> packed = deflate_bytes(state);
  std::string lines = start_lines(packed);
  // Keeps its newline, so first + rest gives the start lines back unchanged and a case can alter
  // or insert something between them.
  std::string first = lines.substr(0, lines.find('\n') + 1);
  std::string rest = lines.substr(first.size());
  // The header's line plus the number of start lines, rounded up as in the test above.
  int last_line = 1 + static_cast<int>((packed.size() + 767) / 768);
  std::string not_base64 = first;
  // "start " takes indexes 0 to 5, so index 10 is the fifth base64 character. The line keeps its
  // length and passes the length check; only the character is wrong.
  not_base64[10] = '*';
  // Another state's worth: one byte more, and a megabyte of zeros, which
  // packs to about a kilobyte.
  std::vector<uint8_t> longer = state;
  // The smallest excess there can be. The header still claims the right state size, so only
  // unpacking can find the extra byte.
  longer.push_back(0);
  // 1 << 20 is 1048576 bytes. Unpacking has to stop at the size of a state, not at the end of the
  // stream.
  std::vector<uint8_t> bomb = deflate_bytes(std::vector<uint8_t>(1 << 20, 0));
  std::vector<uint8_t> garbled = packed;
  // The number of bytes stays the same, so the header and every start line are still in order and
  // the damage shows only when the bytes are unpacked.
  garbled[2] ^= 0x55;
  std::string n = std::to_string(state.size());
  // The largest packed size accepted for a state of this size. One byte more is refused from the
  // header alone, before a start line is read.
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
    // A fresh Replay for each case, so the check of start_state below can't see what an earlier
    // case left.
    Replay replay;
    auto error = parse_replay(c.text, replay);
    ASSERT_TRUE(error);
    // 0: the last start line, however many the packed bytes take.
    if (c.line != 0) {
      EXPECT_EQ(error->line, c.line);
    }
    // rfind from position 0 matches only at the start of the message, so a case may give just its
    // opening words.
    EXPECT_EQ(error->what.rfind(c.what, 0), 0u) << error->what;
    // After a refusal the state is either absent or of the right size, never partly filled or
    // longer.
    EXPECT_TRUE(replay.start_state.empty() || replay.start_state.size() == state.size());
  }
}

// A reference of the test's own: a program-start state with this sprite
// sheet, pixel by pixel.
uint8_t sheet_pixel(int i) { return static_cast<uint8_t>((static_cast<uint32_t>(i) * 1103515245u + 12345u) >> 16); }

// All but the sheet is zero. The fingerprint is the hash of the state's bytes, so two sheets that
// differ in one pixel make references with different fingerprints. A plain function pointer is
// enough, since a lambda without captures converts to one.
StartReference reference_with_sheet(uint8_t (*pixel)(int)) {
  auto g = std::make_unique<GameState>();
  for (int i = 0; i < kSpriteCount * kSpriteBytes; ++i) g->sprite_sheet[i] = pixel(i);
  StartReference reference;
  reference.bytes = state_bytes(*g);
  reference.print = hash_bytes(reference.bytes.data(), reference.bytes.size());
  return reference;
}

// The lambda holds its own copy, so the source stays good after the caller's reference is gone.
// Returning nullopt means the reference was made.
StartReferenceSource given(const StartReference& reference) {
  return [reference](StartReference& out) -> std::optional<std::string> {
    out = reference;
    return std::nullopt;
  };
}

// A source that fails. The parser puts this text at the end of its own message, as the first case
// of the next test but one expects.
std::optional<std::string> no_data_files(StartReference&) { return std::string("des.txt: not found"); }

std::string print_text(uint64_t print) {
  // Sixteen digits and the closing zero byte. Short values are padded, so 0x1c becomes
  // 000000000000001c, and the digits are lower case because the parser refuses capitals.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, print);
  return text;
}

// The state's difference from a reference, packed: the sheet they share packs
// to nothing, and the state reads back whole through the same reference.
// A file packed whole never asks for one.
TEST(PackedReplayFile, AStatePackedAgainstAReferenceReadsBackThroughIt) {
  auto g = std::make_unique<GameState>();
  // Goes back from bytes to a state so the sheet can be replaced; the bytes are then made anew
  // from the changed state.
  ASSERT_TRUE(state_from_bytes(state_in_play(), *g));
  // A sheet of many colours, as the data file's is.
  for (int i = 0; i < kSpriteCount * kSpriteBytes; ++i) g->sprite_sheet[i] = sheet_pixel(i);
  std::vector<uint8_t> state = state_bytes(*g);
  // The same pixel function as the state's own sheet, so the two sheets are equal byte for byte.
  StartReference reference = reference_with_sheet(sheet_pixel);

  std::string opening = game_replay_opening(150, state, {}, &reference);
  std::string whole = game_replay_opening(150, state);
  std::string first_line = opening.substr(0, opening.find('\n'));
  // The last 23 characters of the header: 7 for " delta=" and 16 for the digits.
  EXPECT_EQ(first_line.substr(first_line.size() - 23), " delta=" + print_text(reference.print));
  EXPECT_LT(opening.size() + 1000, whole.size());

  Replay replay;
  auto error = parse_replay(opening + "0 57 down\n" + kFinal, replay, given(reference));
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  EXPECT_EQ(replay.start_state, state);
  EXPECT_EQ(replay.header.reference_print, reference.print);

  // This source fails whenever it is called, so a successful parse shows that it wasn't.
  error = parse_replay(whole + "0 57 down\n" + kFinal, replay, no_data_files);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  EXPECT_EQ(replay.start_state, state);
  // The same Replay held a fingerprint from the parse before; it must be cleared, not carried
  // over.
  EXPECT_FALSE(replay.header.reference_print);
}

TEST(PackedReplayFile, AReferenceThatCannotBeMadeOrIsAnotherIsNamed) {
  std::vector<uint8_t> state = state_in_play();
  StartReference reference = reference_with_sheet(sheet_pixel);
  // Flips the lowest bit of pixel 300 and nothing else: (i == 300) is 1 there and 0 elsewhere.
  StartReference other = reference_with_sheet([](int i) { return static_cast<uint8_t>(sheet_pixel(i) ^ (i == 300)); });
  std::string opening = game_replay_opening(150, state, {}, &reference);
  int last_start_line = 1 + static_cast<int>(std::count(opening.begin(), opening.end(), '\n')) - 1;
  std::string header_line = opening.substr(0, opening.find('\n'));
  std::string lines = opening.substr(header_line.size() + 1);
  // The header up to its delta field, so the cases can put a damaged fingerprint in its place.
  std::string plain_header = header_line.substr(0, header_line.find(" delta="));
  struct Case {
    const char* name;
    std::string text;
    StartReferenceSource source;
    int line;
    std::string what;
  };
  // A reference that can't be had, or has another fingerprint, is reported at the last start line;
  // a malformed fingerprint is reported at the header. Replacing the first digit by F keeps all 16
  // characters, so only the capital is wrong. The hex case swaps the header's closing newline for
  // a delta field and a new newline, and that header takes no such field.
  const Case cases[] = {
      {"no data files to make it from", opening + kFinal, no_data_files, last_start_line,
       "the start state is packed against a fresh game's state, which cannot be made here: des.txt: not found"},
      {"other data files", opening + kFinal, given(other), last_start_line,
       "the start state is packed against a fresh game of other data files (fingerprint " +
           print_text(reference.print) + "; the data files here make " + print_text(other.print) + ")"},
      {"a fingerprint that is not one", plain_header + " delta=1c1c\n" + lines + kFinal, given(reference), 1,
       "not a reference's fingerprint (16 hex digits): '1c1c'"},
      {"a fingerprint in capitals",
       plain_header + " delta=" + print_text(reference.print).replace(0, 1, "F") + "\n" + lines + kFinal,
       given(reference), 1, "not a reference's fingerprint"},
      {"a hex state packed against nothing",
       old_game_replay_header(150, state.size())
               .replace(old_game_replay_header(150, state.size()).size() - 1, 1,
                        " delta=" + print_text(reference.print) + "\n") +
           replay_start_lines(state) + kFinal,
       given(reference), 1, "an unknown header field 'delta'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay replay;
    auto error = parse_replay(c.text, replay, c.source);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, c.line);
    EXPECT_EQ(error->what.rfind(c.what, 0), 0u) << error->what;
    // Without the right reference no state can be built, so nothing at all may be left here.
    EXPECT_TRUE(replay.start_state.empty());
  }
}

// The sounds new_game started before a first pass: they read back exactly,
// floats and all, and only as many, as loud and as long as a game makes.
TEST(PackedReplayFile, TheOpeningSoundsReadBackExactly) {
  std::vector<uint8_t> state = state_in_play();
  // In order: voice, level, frequency, duration, decay, slide, then the sample's position and
  // length. A voice leaves the last two at 0, and the sample player uses only those two.
  const std::vector<SoundStart> opening = {
      {1, 28, 15.0f, 50.0f, 0.0f, 0.0f, 0, 0},
      {2, 28, 15.03f, 50.0f, 0.0f, 0.0f, 0, 0},
      {0, 80, 141.0f, 23.976f, 24.0f, -25.0f, 0, 0},
      {SoundStart::kSamplePlayer, 0, 0.0f, 0.0f, 0.0f, 0.0f, 50000, 48000},
  };
  std::string opening_text = game_replay_opening(150, state, opening);
  // 15.03 has no exact float. Nine significant digits are enough to read the same float back,
  // which is why 15.0299997 is written, while 50 and 0 stay short.
  EXPECT_NE(opening_text.find("\nopening voice 2 level 28 frequency 15.0299997 duration 50 decay 0 slide 0\n"),
            std::string::npos);
  EXPECT_NE(opening_text.find("\nopening sample at 50000 for 48000\n"), std::string::npos);
  Replay replay;
  auto error = parse_replay(opening_text + "0 57 down\n" + kFinal, replay);
  ASSERT_FALSE(error) << error->line << ": " << error->what;
  // Stops the test on a wrong count, since the loop indexes both lists by the length of the
  // expected one.
  ASSERT_EQ(replay.opening.size(), opening.size());
  for (size_t i = 0; i < opening.size(); ++i) {
    SCOPED_TRACE(i);
    const SoundStart& got = replay.opening[i];
    EXPECT_EQ(got.voice, opening[i].voice);
    EXPECT_EQ(got.level, opening[i].level);
    // Exact equality on purpose: a sound that came back slightly off would no longer be the one
    // recorded.
    EXPECT_EQ(got.frequency, opening[i].frequency);
    EXPECT_EQ(got.duration, opening[i].duration);
    EXPECT_EQ(got.decay, opening[i].decay);
    EXPECT_EQ(got.slide, opening[i].slide);
    EXPECT_EQ(got.sample_pos, opening[i].sample_pos);
    EXPECT_EQ(got.sample_length, opening[i].sample_length);
  }
  // The entry's line comes after the opening lines.
  EXPECT_EQ(replay.line_of(0), 2 + replay.start_lines + 4);

  std::string head = game_replay_opening(150, state);
  // Must be read before the refused parses below reuse replay. In head, which has no opening
  // sounds, this is the first line after the start lines.
  int line = 2 + replay.start_lines;
  // Each line breaks one rule: a voice past 4, a level below 0 or above 1000, a frequency that is
  // no number or too large for a float (1e39 against about 3.4e38), a negative decay, a missing or
  // misnamed field, a sample outside its range.
  const std::pair<std::string, std::string> bad[] = {
      {"opening voice 5 level 28 frequency 15 duration 50 decay 0 slide 0", "expected: opening voice V(0 to 4)"},
      {"opening voice 1 level -1 frequency 15 duration 50 decay 0 slide 0", "expected: opening voice"},
      {"opening voice 1 level 1001 frequency 15 duration 50 decay 0 slide 0", "expected: opening voice"},
      {"opening voice 1 level 28 frequency nan duration 50 decay 0 slide 0", "expected: opening voice"},
      {"opening voice 1 level 28 frequency 1e39 duration 50 decay 0 slide 0", "expected: opening voice"},
      {"opening voice 1 level 28 frequency 15 duration 50 decay -1 slide 0", "expected: opening voice"},
      {"opening voice 1 level 28 frequency 15 duration 50 decay 0", "expected: opening voice"},
      {"opening voice 1 level 28 pitch 15 duration 50 decay 0 slide 0", "expected: opening voice"},
      {"opening sample at 99999 for 2", "expected: opening sample at POSITION for SAMPLES"},
      {"opening sample at -1 for 2", "expected: opening sample at POSITION for SAMPLES"},
  };
  for (const auto& [text, says] : bad) {
    SCOPED_TRACE(text);
    auto refused = parse_replay(head + text + "\n" + kFinal, replay);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->line, line);
    EXPECT_EQ(refused->what.rfind(says, 0), 0u) << refused->what;
  }
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "opening sample at 0 for 10\n";
  auto too_many = parse_replay(head + nine + kFinal, replay);
  ASSERT_TRUE(too_many);
  // The first of the nine stands on line, so the ninth, the first one over the limit, is on line +
  // 8.
  EXPECT_EQ(too_many->line, line + 8);
  EXPECT_EQ(too_many->what, "more than 8 opening sounds");
  auto late = parse_replay(head + "0 57 down\nopening sample at 0 for 10\n" + kFinal, replay);
  ASSERT_TRUE(late);
  // The key entry takes line and is fine; the sound after it is the one refused.
  EXPECT_EQ(late->line, line + 1);
  EXPECT_EQ(late->what, "an opening sound after the game's input");
}

}  // namespace
