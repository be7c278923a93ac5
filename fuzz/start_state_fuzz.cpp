// A kept game played on from a start state changed field by field: the
// bytes pick fields from the state's own field list and give them new
// values, then the keys of each pass. A state the start-state check refuses
// is skipped, as a replay of it would be; one it accepts is played for a few
// hundred passes, the check after each, as long as it still accepts the
// state, and must never crash or trip a sanitizer.
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "app/main_loop.h"
#include "enemies/setup.h"
#include "platform/display_modes.h"
#include "platform/fake_platform.h"
#include "platform/keys.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "state/invariants.h"
#include "state/state_fields.h"

namespace {

constexpr int kPasses = 200;
constexpr int kMostChanges = 8;
constexpr uint8_t kKeys[8] = {key::kA,     key::kZ, key::kRightShift, key::kSpace,
                              key::kEnter, key::kH, key::kTab,        key::kP};

// The input read from the front, a few bytes at a time; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint32_t next(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | (at_ < size_ ? data_[at_++] : 0);
    return v;
  }
  uint8_t byte() { return static_cast<uint8_t>(next(1)); }
  // 0 to n - 1.
  size_t below(size_t n) { return n <= 256 ? byte() % n : next(4) % n; }
  template <typename T, size_t N>
  T pick(const T (&values)[N]) {
    return values[below(N)];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// One field of the state: where its first element is, of which kind, how many.
struct Field {
  enum Kind { byte, integer, unsigned_integer, number } kind;
  void* first;
  size_t count;
};

class FieldList {
 public:
  std::vector<Field> fields;

  void operator()(uint8_t& v) { add(Field::byte, &v, 1); }
  void operator()(char& v) { add(Field::byte, &v, 1); }
  void operator()(int32_t& v) { add(Field::integer, &v, 1); }
  void operator()(uint32_t& v) { add(Field::unsigned_integer, &v, 1); }
  void operator()(f32& v) { add(Field::number, &v.value, 1); }
  template <typename T, size_t N>
  void operator()(T (&values)[N]) {
    (*this)(values[0]);
    fields.back().count = N;
  }

 private:
  void add(Field::Kind kind, void* first, size_t count) { fields.push_back({kind, first, count}); }
};

// The values where the game's tests and limits lie, and past them.
constexpr int32_t kEdgeIntegers[] = {0,       1,       2,          3,    -1,   5,    8,   -8,      20,
                                     25,      29,      30,         39,   40,   49,   50,  69,      70,
                                     99,      100,     120,        180,  228,  229,  239, 240,     250,
                                     300,     319,     320,        1600, 1919, 1920, 999, 1 << 30, (1 << 30) + 1,
                                     INT_MAX, INT_MIN, INT_MIN + 1};
constexpr float kEdgeNumbers[] = {0.0f,
                                  -0.0f,
                                  0.5f,
                                  1.0f,
                                  -1.0f,
                                  7.0f,
                                  8.0f,
                                  29.0f,
                                  32.0f,
                                  34.0f,
                                  40.0f,
                                  49.5f,
                                  50.0f,
                                  51.0f,
                                  229.0f,
                                  230.5f,
                                  231.0f,
                                  240.0f,
                                  242.0f,
                                  303.9f,
                                  304.0f,
                                  320.0f,
                                  1600.0f,
                                  1600.5f,
                                  -1600.0f,
                                  960.0f,
                                  961.0f,
                                  1.0e6f,
                                  -1.0e6f,
                                  1.0e30f,
                                  std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN()};

// A new value: any bits, a small step from the old one, or an edge value.
void change(Field& field, Bytes& in) {
  size_t i = in.below(field.count);
  int how = static_cast<int>(in.below(3));
  int step = static_cast<int>(in.below(9)) - 4;
  switch (field.kind) {
    case Field::byte:
      static_cast<uint8_t*>(field.first)[i] = in.byte();
      break;
    case Field::integer: {
      int32_t& v = static_cast<int32_t*>(field.first)[i];
      if (how == 0) v = static_cast<int32_t>(in.next(4));
      if (how == 1) v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(step));
      if (how == 2) v = in.pick(kEdgeIntegers);
      break;
    }
    case Field::unsigned_integer:
      static_cast<uint32_t*>(field.first)[i] = in.next(4);
      break;
    case Field::number: {
      float& v = static_cast<float*>(field.first)[i];
      if (how == 0) v = std::bit_cast<float>(in.next(4));
      if (how == 1) v = static_cast<float>(static_cast<double>(v) + step * 0.5);
      if (how == 2) v = in.pick(kEdgeNumbers);
      break;
    }
  }
}

// The fake platform without its copy of each frame: the frame buffer is
// what is checked, and a pass costs a third less. A pass's keys are handed
// out from a fixed array, not the fake's script, which allocated for each
// of the eight events of every pass.
class PlayPlatform : public FakePlatform {
 public:
  void present(const uint8_t*) override { wait_for_display_tick(); }
  void fill(uint8_t) override { wait_for_display_tick(); }

  // The next poll hands out every key of kKeys, pressed where `held` has its bit.
  void hold(uint8_t held) {
    for (int k = 0; k < 8; ++k) keys_[k] = {kKeys[k], (held & (1 << k)) != 0};
    next_key_ = 0;
  }
  bool poll_event(KeyEvent& event) override {
    if (next_key_ < 8) {
      event = keys_[next_key_++];
      return true;
    }
    return FakePlatform::poll_event(event);
  }

 private:
  KeyEvent keys_[8] = {};
  int next_key_ = 8;
};

PlayPlatform& platform_for_play() {
  static PlayPlatform fake;
  return fake;
}

// A game some way in, with enemies materialised, shots, particles and
// lasers about: every input starts from it.
const GameState& game_in_play() {
  static const std::unique_ptr<GameState> start = [] {
    FakePlatform& fake = platform_for_play();
    fake.log_calls = false;
    set_platform(&fake);
    fake.set_video_mode(kStartupMode);
    std::memset(&synth, 0, sizeof synth);
    synth.voice_count = 3;
    reset_game_state();
    init_game();
    new_game();
    int first = fake.polls;
    fake.press(first, key::kRightShift);
    for (int p = first; p < first + 400; p += 7) fake.tap(p, key::kEnter);
    for (int p = 0; p < 400; ++p) run_pass();
    fake.release(fake.polls, key::kRightShift);
    run_pass();
    return std::make_unique<GameState>(game);
  }();
  return *start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const GameState& start = game_in_play();
  static FieldList list = [] {
    FieldList l;
    for_each_state_field(game, l);
    return l;
  }();
  PlayPlatform& fake = platform_for_play();
  game = start;
  Bytes in(data, size);
  size_t changes = in.below(kMostChanges + 1);
  for (size_t c = 0; c < changes; ++c) change(list.fields[in.below(list.fields.size())], in);
  if (!check_start_state(game).empty()) return -1;
  for (int pass = 0; pass < kPasses; ++pass) {
    fake.hold(in.byte());
    run_pass();
    if (!check_start_state(game).empty()) break;
  }
  return 0;
}
