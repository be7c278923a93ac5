// What happened in a simulated run, counted pass by pass from the state:
// which kinds appeared and were destroyed, shots fired, ships lost, games,
// waves and the best score. Printed with --stats.
#pragma once

#include <cstdio>

class PlayStats {
 public:
  void after_pass();
  void print(std::FILE* out) const;

 private:
  static constexpr int kKinds = 7;
  long appeared_[kKinds] = {};
  long destroyed_[kKinds] = {};
  long shots_ = 0;
  long ships_lost_ = 0;
  long ships_hit_ = 0;
  long games_ = 0;
  long rescues_ = 0;
  long jumps_ = 0;
  long bombs_ = 0;
  int best_wave_ = 0;
  int best_score_ = 0;
  long pass_ = 0;
  long first_message_pass_ = -1;
  // The previous pass, as far as the counts need it.
  bool was_active_[70] = {};
  int was_next_shot_ = 0;
  int was_ship_destroyed_ = 0;
  int was_lives_ = 0;
  int was_next_bonus_score_ = 0;
  int was_next_award_ = 0;
  int was_hyperspace_timer_ = 0;
  int was_smart_bombs_ = 0;
  int was_score_ = 0;
};
