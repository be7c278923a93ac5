/*
 * Finds out what happened in a pass by comparing the global game state with the values kept from
 * the pass before: a flag, index or counter that moved is counted as an event. after_pass has to
 * be called once after every pass, as changes that cancel out between two calls leave no trace.
 * print only reads the totals.
 */
#include "play_stats.h"

#include <algorithm>

#include "state/game_state.h"
#include "state/object_names.h"

namespace {

// In the order of the numbers kind_of returns, which index this table and both count arrays.
constexpr const char* kKindNames[] = {"colonist", "abductor", "hunter", "harrier", "minelayer", "cluster", "splinter"};

// Each kind has its own run of slots, so the first bound above the slot decides and the tests must
// stay in ascending order. Hunters share the abductors' slots and are told apart by state alone.
int kind_of(int slot) {
  const ObjectSlot& o = game.object_table[slot];
  if (slot < kFirstAbductor) return 0;
  if (slot < kFirstHarrier) return o.state == abductor::kHunter ? 2 : 1;
  if (slot < kFirstMinelayer) return 3;
  if (slot < kFirstCluster) return 4;
  if (slot < kFirstSplinter) return 5;
  return 6;
}

}  // namespace

void PlayStats::after_pass() {
  const GameState& g = game;
  // A new game sets the bonus threshold back to 10000 and the score to 0.
  bool new_game = g.next_bonus_score == 10000 && g.score == 0 && (was_next_bonus_score_ != 10000 || was_score_ != 0);
  if (new_game) ++games_;
  for (int slot = 0; slot < kFirstUnusedSlot; ++slot) {
    bool active = g.object_table[slot].active != 0;
    // The kind is looked up afresh at each change, so an abductor that turns hunter while active
    // appeared as an abductor but goes as a hunter; a kind's two columns need not balance.
    if (active && !was_active_[slot]) ++appeared_[kind_of(slot)];
    // Gone without a new game or wave clearing the table: destroyed (a
    // colonist may also have been carried off).
    if (!active && was_active_[slot] && !new_game && g.frame_counter != 0) ++destroyed_[kind_of(slot)];
    was_active_[slot] = active;
  }
  if (g.next_shot != was_next_shot_ && g.frame_counter != 0) ++shots_;
  if (g.ship_destroyed && !was_ship_destroyed_) ++ships_hit_;
  // A new game that begins with fewer lives than were left is not a loss.
  if (g.lives < was_lives_ && !new_game) ++ships_lost_;
  if (g.next_award != was_next_award_) ++rescues_;
  // Only a rise counts; a timer running down adds nothing.
  if (g.hyperspace_timer > was_hyperspace_timer_) ++jumps_;
  if (g.smart_bombs < was_smart_bombs_ && !new_game) ++bombs_;
  ++pass_;
  // pass_ has already been raised, so passes are numbered from 1, and -1 is printed if no message
  // came.
  if (g.message_active && first_message_pass_ < 0) first_message_pass_ = pass_;
  best_wave_ = std::max(best_wave_, g.wave);
  best_score_ = std::max(best_score_, g.score);
  // Saved last, since the comparisons above need the old values.
  was_next_shot_ = g.next_shot;
  was_ship_destroyed_ = g.ship_destroyed;
  was_lives_ = g.lives;
  was_next_bonus_score_ = g.next_bonus_score;
  was_next_award_ = g.next_award;
  was_hyperspace_timer_ = g.hyperspace_timer;
  was_smart_bombs_ = g.smart_bombs;
  was_score_ = g.score;
}

void PlayStats::print(std::FILE* out) const {
  for (int k = 0; k < kKinds; ++k) {
    std::fprintf(out, "%-9s appeared %6ld  gone %6ld\n", kKindNames[k], appeared_[k], destroyed_[k]);
  }
  std::fprintf(out, "shots and mines fired %ld, ship hit %ld times, ships lost %ld, games %ld\n", shots_, ships_hit_,
               ships_lost_, games_);
  std::fprintf(out, "awards %ld, hyperspace jumps %ld, smart bombs %ld, best wave %d, best score %d\n", rescues_,
               jumps_, bombs_, best_wave_, best_score_);
  std::fprintf(out, "first end-of-wave message in pass %ld\n", first_message_pass_);
}
