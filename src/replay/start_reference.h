// What a kept game's start state is written against: a state that every copy
// of the game makes alike from its data files. Most of a start state is the
// same in every game (the sprites, the font, the planet's profile), so its
// difference from this one packs to a small part of the state itself.
//
// The reference is a program-start state holding the data files' sprite
// sheet and font and the planet's profile: nothing drawn at random, nothing
// read from the clock or the running game, so any thread may make it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct StartReference {
  std::vector<uint8_t> bytes;  // in state_bytes' form
  uint64_t print = 0;          // their fingerprint, which the replay names
};

// Made from the data files found as the game finds them; on failure says
// which file and why, as the game would.
std::optional<std::string> make_start_reference(StartReference& reference);

// Where a reader gets the reference a start state names: made anew from the
// data files, or (in tests and fuzzing) given.
using StartReferenceSource = std::function<std::optional<std::string>(StartReference&)>;
// A source that hands out this reference, made once, for a program that
// reads many replays (or checks the data files before it reads one). The
// reference must outlive the source.
StartReferenceSource given_start_reference(const StartReference& reference);

// state becomes its difference from the reference, or the difference becomes
// the state again: the same byte-wise exclusive or. Both have the state's size.
void apply_start_reference(std::span<uint8_t> state, const StartReference& reference);
