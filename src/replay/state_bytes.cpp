#include "replay/state_bytes.h"

#include <bit>
#include <memory>

#include "replay/state_hash.h"
#include "state/state_fields.h"

namespace {

// Writes into room made once: a state is written at every kept game and
// twice a verification, byte by byte. The fixed form has no padding, so it
// should never need more room than the record itself.
class ByteWriter : public FixedFormBytes<ByteWriter> {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) { out_.resize(sizeof(GameState)); }
  void byte(uint8_t b) {
    if (at_ == out_.size()) out_.resize(2 * at_);
    out_[at_++] = b;
  }
  void done() { out_.resize(at_); }

 private:
  std::vector<uint8_t>& out_;
  size_t at_ = 0;
};

// The fixed form read back into the fields.
class ByteReader {
 public:
  // The input must hold enough bytes for every field read: the operators index without a check, so
  // state_from_bytes compares sizes first.
  explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}
  void operator()(uint8_t& v) { v = in_[at_++]; }
  void operator()(char& v) { v = static_cast<char>(in_[at_++]); }
  void operator()(int32_t& v) {
    uint32_t u = 0;
    (*this)(u);
    v = static_cast<int32_t>(u);
  }
  void operator()(uint32_t& v) {
    v = 0;
    // Lowest byte first: 0x34 0x12 0x00 0x00 gives 0x1234.
    for (int shift = 0; shift < 32; shift += 8) v |= static_cast<uint32_t>(in_[at_++]) << shift;
  }
  void operator()(float& v) {
    uint32_t u = 0;
    (*this)(u);
    // Takes the bits as they are, with no numeric conversion: 0x3f800000 becomes 1.0f.
    v = std::bit_cast<float>(u);
  }
  void operator()(f32& v) { (*this)(v.value); }
  template <typename T, size_t N>
  void operator()(T (&values)[N]) {
    for (T& v : values) (*this)(v);
  }

 private:
  std::span<const uint8_t> in_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> state_bytes(const GameState& g) {
  std::vector<uint8_t> out;
  ByteWriter writer(out);
  for_each_state_field(g, writer);
  writer.done();
  return out;
}

size_t state_byte_count() {
  // Measured once, by writing out a new state, then remembered for later calls.
  static const size_t count = state_bytes(*std::make_unique<GameState>()).size();
  return count;
}

bool state_from_bytes(std::span<const uint8_t> bytes, GameState& g) {
  if (bytes.size() != state_byte_count()) return false;
  // Read into a fresh record (padding zero, as reset_game_state leaves it),
  // then copied over whole: g is untouched on failure.
  auto read = std::make_unique<GameState>();
  ByteReader reader(bytes);
  for_each_state_field(*read, reader);
  g = *read;
  return true;
}
