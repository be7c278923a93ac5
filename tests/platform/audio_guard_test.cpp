// The fake platform's watch on the voices: any change made without the audio
// lock is a fault, so a voice update that forgets the lock fails its test.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/fake_platform.h"

namespace {

// Three 4-byte levels in a row, so level[1] begins at byte 4 and level[2] at byte 8, the offsets
// named in the expected faults.
struct Voices {
  int32_t level[3];
};

void callback(void* user_data, uint8_t* stream, int length) {
  // The callback takes no lock itself, yet its change must not count as a fault.
  static_cast<Voices*>(user_data)->level[0] -= 1;  // the callback ages a voice
  for (int i = 0; i < length; ++i) stream[i] = 0;
}

struct GuardCase {
  const char* name;
  // A plain function pointer, so the lambdas below can capture nothing and get the fake and the
  // voices as arguments.
  void (*run)(FakePlatform&, Voices&);
  const char* fault;
};

}  // namespace

TEST(AudioGuard, ChangesOutsideTheLockAreFaults) {
  const GuardCase cases[] = {
      {"an update under the lock",
       [](FakePlatform& f, Voices& v) {
         f.lock_audio();
         v.level[1] = 20;
         f.unlock_audio();
       },
       ""},
      {"a nested lock",
       [](FakePlatform& f, Voices& v) {
         f.lock_audio();
         f.lock_audio();
         v.level[2] = 5;
         f.unlock_audio();
         // The first unlock ends only the inner lock; the outer one still covers this change.
         v.level[2] = 6;
         f.unlock_audio();
       },
       ""},
      {"driven callbacks age the voices", [](FakePlatform& f, Voices&) { f.advance_us(200000); }, ""},
      {"an update without the lock, seen at the next lock",
       [](FakePlatform& f, Voices& v) {
         // Nothing notices the write itself; the next lock finds the difference. On a
         // little-endian machine 20 changes the first byte of level[1].
         v.level[1] = 20;
         f.lock_audio();
         f.unlock_audio();
       },
       "byte 4 of the audio state changed without the audio lock"},
      {"an update without the lock, seen at the next callback",
       [](FakePlatform& f, Voices& v) {
         v.level[2] = 1;
         f.advance_us(100000);
       },
       "byte 8 of the audio state changed without the audio lock"},
      {"an update after the lock was let go, seen by the last check",
       [](FakePlatform& f, Voices& v) {
         f.lock_audio();
         f.unlock_audio();
         v.level[0] = 7;
         // No lock or callback follows the change, so only an explicit check can find it.
         f.check_audio_state();
       },
       "byte 0 of the audio state changed without the audio lock"},
  };
  for (const GuardCase& c : cases) {
    // Declared before the fake, so the voices outlive the object that was given their address.
    Voices voices{};
    FakePlatform fake;
    fake.drive_audio = true;
    fake.open_audio({22050, true, 1, 1024, callback, &voices});
    fake.pause_audio(false);
    fake.guard_audio_state(&voices, sizeof voices);
    c.run(fake, voices);
    EXPECT_EQ(fake.audio_fault, c.fault) << c.name;
  }
}
