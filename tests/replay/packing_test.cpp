// The start state's packing: deflate and base64 give the bytes back exactly,
// and whatever the packed bytes claim, unpacking never makes more than it
// was asked for.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "replay/packing.h"

namespace {

// Each char becomes a uint8_t, so "\xff" gives 255 even where char is signed.
std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Packing, Base64OfTheStandardExamples) {
  // Lengths 0 to 6 cover all three paddings. The last example has the high bit set in each byte:
  // ff fe fd splits into the six-bit values 63, 63, 59, 61, which are written //79.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
  };
  for (auto [plain, text] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(base64_text(bytes_of(plain)), text);
    std::vector<uint8_t> back;
    EXPECT_TRUE(read_base64(text, back));
    EXPECT_EQ(back, bytes_of(plain));
  }
}

TEST(Packing, NotBase64IsRefused) {
  // Wrong lengths, a lone digit that can't fill a byte, foreign characters, and padding that comes
  // too early. "Zh==" and "Zm9=" have bits set that belong to no byte: h is 33, binary 100001, and
  // its low four bits must be 0. Refusing them leaves one text for each byte string.
  for (const char* text : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zh==", "Zm9=", "=m9v", "Zg==Zg==", "Zm 9v"}) {
    SCOPED_TRACE(text);
    std::vector<uint8_t> out;
    EXPECT_FALSE(read_base64(text, out));
  }
}

TEST(Packing, DeflatedBytesInflateToThemselves) {
  std::vector<uint8_t> state(140000, 0);
  // Sets every 97th byte, about 1443 of them, so the data is neither constant nor hard to pack.
  for (size_t i = 0; i < state.size(); i += 97) state[i] = static_cast<uint8_t>(i * 31);
  std::vector<uint8_t> packed = deflate_bytes(state);
  EXPECT_LT(packed.size(), state.size() / 20);
  std::vector<uint8_t> back;
  EXPECT_EQ(inflate_bytes(packed, state.size(), back), std::nullopt);
  EXPECT_EQ(back, state);
}

TEST(Packing, AnythingButTheRightSizeIsRefused) {
  std::vector<uint8_t> state(5000, 7);
  std::vector<uint8_t> packed = deflate_bytes(state);
  // The last 6 bytes are missing, so the stream never reaches its end.
  std::vector<uint8_t> cut(packed.begin(), packed.end() - 6);
  std::vector<uint8_t> trailing = packed;
  trailing.push_back(0);
  std::vector<uint8_t> garbled = packed;
  garbled[0] ^= 0xff;
  // A bomb: a megabyte of zeros packs to about a kilobyte, and is asked
  // for as 5000 bytes: unpacking stops there.
  std::vector<uint8_t> bomb = deflate_bytes(std::vector<uint8_t>(1 << 20, 0));
  // One size on either side of 5000 shows that the match must be exact.
  const std::tuple<const char*, std::vector<uint8_t>, size_t, std::string> table[] = {
      {"asked for more", packed, 5001, "5000 bytes, not 5001"},
      {"asked for fewer", packed, 4999, "more than 4999 bytes"},
      {"cut short", cut, 5000, "cut short"},
      {"bytes after the end", trailing, 5000, "bytes after the packed ones"},
      {"not zlib's", garbled, 5000, "not packed by zlib"},
      {"a bomb", bomb, 5000, "more than 5000 bytes"},
  };
  for (const auto& [name, bytes, size, says] : table) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> out;
    auto error = inflate_bytes(bytes, size, out);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->rfind(says, 0), 0u) << *error;
    // A refused unpacking may leave some bytes in out, but not more than asked for.
    EXPECT_LE(out.size(), size);
  }
}

}  // namespace
