// Names for the numbers the game state carries in plain integers: the state
// of an object per kind, and the sprite numbers of the sheet. The numbers are
// the game's own; the sprite files and the recorded runs depend on them.
#pragma once

#include <cstdint>

// Colonists, slots 0 to 9.
namespace colonist {
constexpr int32_t kWalking = 1;  // on the ground, its row set from the ground every frame
constexpr int32_t kSeized = 2;   // stands still while its abductor descends onto it
constexpr int32_t kLifted = 3;   // hangs below its rising abductor
constexpr int32_t kFalling = 4;  // its abductor shot: falls ever faster
constexpr int32_t kCarried = 5;  // caught by the ship
constexpr int32_t kHeld = 6;     // the ship went down while carrying it: stays put
}  // namespace colonist

// Abductors, slots 10 to 24. One in state kHunter is a hunter.
namespace abductor {
constexpr int32_t kDescending = 1;      // from the top of the playfield towards the ground
constexpr int32_t kSkimming = 2;        // over the ground, looking for a colonist
constexpr int32_t kDescendingOnto = 3;  // slowly onto its seized colonist
constexpr int32_t kLifting = 4;         // rising with its colonist
constexpr int32_t kHunter = 5;          // chases the ship
}  // namespace abductor

// Harriers, minelayers and clusters keep state 0.
constexpr int32_t kNoState = 0;

// Splinters, slots 50 to 69, count their steering decisions in the state.
namespace splinter {
constexpr int32_t kNoDecisionYet = 0;
constexpr int32_t kSecondDecision = 2;  // the one that forgets the burst's velocity
}  // namespace splinter

// Base sprite numbers; an animated figure adds its frame, 0 to 2.
namespace sprite {
constexpr int32_t kHiddenShip = 0;  // drawn in the ship's place while it is destroyed or in hyperspace
constexpr int32_t kShipRight = 2;
constexpr int32_t kShipLeft = 5;
constexpr int32_t kAbductor = 8;
constexpr int32_t kHunter = 11;
constexpr int32_t kMinelayer = 14;
constexpr int32_t kCluster = 17;
constexpr int32_t kSplinter = 20;
constexpr int32_t kHarrier = 23;
constexpr int32_t kColonist = 26;  // also the icon of the end-of-wave bonus count
constexpr int32_t kAward250 = 29;
constexpr int32_t kAward500 = 32;
constexpr int32_t kDigits = 35;  // the figures 0 to 9, four to a sprite in 8 x 8 quadrants
}  // namespace sprite
