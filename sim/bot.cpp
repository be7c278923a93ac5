#include "bot.h"

#include <cmath>

#include "platform/keys.h"
#include "state/game_state.h"
#include "state/object_names.h"

namespace {

// Horizontal distance from the ship to an object, the short way round.
float distance_to(const ObjectSlot& o) {
  float dx = o.x - game.ship_x;
  if (dx > kHalfWorld) dx -= kWorldWidth;
  if (dx < -kHalfWorld) dx += kWorldWidth;
  return dx;
}

struct Target {
  const ObjectSlot* object = nullptr;
  float dx = 0;
  bool rescue = false;  // a colonist to catch or carry down
};

Target choose_target() {
  Target best;
  for (int slot = 0; slot < kFirstAbductor; ++slot) {
    const ObjectSlot& o = game.object_table[slot];
    if (o.active && (o.state == colonist::kFalling || o.state == colonist::kCarried)) return {&o, distance_to(o), true};
  }
  for (int slot = kFirstAbductor; slot < kFirstUnusedSlot; ++slot) {
    const ObjectSlot& o = game.object_table[slot];
    if (!o.active) continue;
    float dx = distance_to(o);
    if (best.object == nullptr || std::fabs(dx) < std::fabs(best.dx)) best = {&o, dx, false};
  }
  return best;
}

int enemies_in_view() {
  int n = 0;
  for (int slot = kFirstAbductor; slot < kFirstUnusedSlot; ++slot) {
    const ObjectSlot& o = game.object_table[slot];
    if (o.active && o.x >= 0 && o.x <= kSpriteWindowEnd) ++n;
  }
  return n;
}

}  // namespace

void Bot::hold(std::vector<KeyEvent>& events, int scancode, bool down) {
  if (held_[scancode] == down) return;
  held_[scancode] = down;
  events.push_back({static_cast<uint8_t>(scancode), down});
}

void Bot::tap(std::vector<KeyEvent>& events, int scancode) {
  events.push_back({static_cast<uint8_t>(scancode), true});
  events.push_back({static_cast<uint8_t>(scancode), false});
}

void Bot::next_pass(std::vector<KeyEvent>& events) {
  ++pass_;
  // The screens before play: continue in the window, then start.
  if (game.next_bonus_score == 0) {
    if (pass_ % 10 == 0) tap(events, pass_ % 20 == 0 ? key::kSpace : key::kC);
    return;
  }
  if (game_over()) {
    if (pass_ % 30 == 0) tap(events, key::kSpace);
    return;
  }
  Target t = choose_target();
  if (t.object == nullptr || game.ship_destroyed) {
    hold(events, key::kA, false);
    hold(events, key::kZ, false);
    hold(events, key::kRightShift, false);
    return;
  }
  const ObjectSlot& o = *t.object;
  // Rows: a beam leaves six rows below the ship's top and hits an object
  // whose box holds that row; a falling colonist is caught a few rows below
  // the ship; a carried one is set down by flying low.
  float want_y = o.y - 2;
  if (t.rescue) want_y = o.state == colonist::kCarried ? kShipLowestRow : o.y - 5;
  hold(events, key::kA, game.ship_y > want_y + 1);
  hold(events, key::kZ, game.ship_y < want_y - 1);

  bool ahead = (t.dx > 0) == (game.ship_facing > 0);
  if (!ahead && std::fabs(t.dx) > 12 && pass_ - last_reverse_ > 25) {
    tap(events, key::kSpace);
    last_reverse_ = pass_;
  }
  hold(events, key::kRightShift, std::fabs(t.dx) > (t.rescue ? 4 : 120));
  if (!t.rescue && ahead && std::fabs(game.ship_y - want_y) < 4 && pass_ - last_fire_ > 3) {
    tap(events, key::kEnter);
    last_fire_ = pass_;
  }
  if (enemies_in_view() >= 5 && game.smart_bombs > 0 && pass_ % 50 == 0) tap(events, key::kTab);
  // Jump away from an enemy about to ram the ship.
  if (!t.rescue && std::fabs(t.dx) < 24 && std::fabs(o.y - game.ship_y) < 12 && pass_ % 3 == 0) tap(events, key::kH);
}
