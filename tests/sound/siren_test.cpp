// The siren on voice 2: its notes frame by frame, its end, a restart, and
// the rule that keeps it off while voice 2 carries another sound.
#include <gtest/gtest.h>

#include <vector>

#include "enemies/setup.h"
#include "sound/siren.h"
#include "sound/synth.h"
#include "state/game_state.h"
#include "support/fresh_game.h"

namespace {

struct HeardNote {
  int frame;
  int level;  // as stored in the voice, after the master level
  float frequency;
  float slide;
  float duration;
  bool operator==(const HeardNote&) const = default;
};

std::ostream& operator<<(std::ostream& os, const HeardNote& n) {
  return os << "{frame " << n.frame << ", level " << n.level << ", freq " << n.frequency << ", slide " << n.slide
            << ", duration " << n.duration << "}";
}

class Siren : public FreshGame {
 protected:
  // Runs frames first..last of a siren, calling start_siren in the frames
  // listed; returns every note voice 2 was given, with its frame.
  std::vector<HeardNote> frames(int first, int last, const std::vector<int>& starts) {
    std::vector<HeardNote> notes;
    for (int frame = first; frame <= last; ++frame) {
      for (int s : starts)
        if (s == frame) start_siren();
      on_audio_thread([] { synth.voices[2].duration = -1.0f; });  // a marker: any new note replaces it
      update_siren();
      const SynthVoice& v = synth.voices[2];
      if (v.duration != -1.0f) notes.push_back({frame, v.level, v.frequency, v.slide, v.duration});
    }
    return notes;
  }
  static std::vector<HeardNote> siren_notes(int first_frame) {
    const int levels[] = {7, 6, 5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1};
    std::vector<HeardNote> notes;
    for (int i = 0; i < 15; ++i) {
      bool falling = i % 2 == 0;
      notes.push_back({first_frame + 7 * i, levels[i] * 4, falling ? 180.0f : 140.0f, falling ? -80.0f : 80.0f, 20.0f});
    }
    notes.push_back({first_frame + 99, 0, 40.0f, 0.0f, 1.0f});  // the end note
    return notes;
  }
};

TEST_F(Siren, FifteenNotesInFrames1To99ThenSilencedInFrame100) {
  EXPECT_EQ(frames(1, 130, {1}), siren_notes(1));
  EXPECT_EQ(game.siren_timer, 0);
}

TEST_F(Siren, EachNoteIsOneLockedUpdate) {
  start_siren();
  update_siren();
  EXPECT_EQ(fake.locks_taken, 2);  // the busy check, then the note
  EXPECT_EQ(fake.lock_depth, 0);
}

TEST_F(Siren, ASecondStartRestartsFromTheLoudestNoteFor100Frames) {
  std::vector<HeardNote> notes = frames(1, 160, {1, 30});
  std::vector<HeardNote> expected = siren_notes(1);
  expected.resize(5);  // frames 1, 8, 15, 22, 29
  for (const HeardNote& n : siren_notes(30)) expected.push_back(n);
  EXPECT_EQ(notes, expected);
}

TEST_F(Siren, NoSirenWhileVoice2CarriesTheNewGameNote) {
  init_game();
  new_game();
  ASSERT_EQ(synth.voices[2].level, 28);
  EXPECT_TRUE(frames(1, 120, {1, 50}).empty());
  EXPECT_EQ(game.siren_timer, 0);
  EXPECT_EQ(synth.voices[2].frequency, 15.03f);
}

TEST_F(Siren, StartsOnceTheNewGameNoteHasRunOut) {
  init_game();
  new_game();
  uint8_t buffer[1024];
  for (int call = 0; call < 50; ++call) on_audio_thread([&] { audio_callback(&synth, buffer, 1024); });
  ASSERT_EQ(synth.voices[2].level, 0);
  EXPECT_EQ(frames(1, 110, {1}), siren_notes(1));
}

TEST_F(Siren, ANewGameStopsItWithoutAnEndNoteAndVoice2KeepsTheNewGameNote) {
  init_game();
  std::vector<HeardNote> before = frames(1, 20, {1});
  ASSERT_EQ(before.size(), 3u);
  new_game();
  const SynthVoice chord_note = synth.voices[2];
  ASSERT_EQ(chord_note.frequency, 15.03f);
  for (int frame = 21; frame <= 130; ++frame) update_siren();
  EXPECT_EQ(synth.voices[2].level, chord_note.level);
  EXPECT_EQ(synth.voices[2].frequency, chord_note.frequency);
  EXPECT_EQ(synth.voices[2].duration, chord_note.duration);
}

}  // namespace
