#include "state/invariants.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

#include "state/game_state.h"
#include "state/object_names.h"

namespace {

int32_t value_of(int32_t v) { return v; }
float value_of(f32 v) { return v.value; }

template <typename T>
struct FourOf;
template <>
struct FourOf<int32_t> {
  using type = int32_t __attribute__((vector_size(16)));
};
template <>
struct FourOf<float> {
  using type = float __attribute__((vector_size(16)));
};

// Whether every value lies within low to high (a NaN does not). Four at a
// time: the compiler's vector compares, and in a sanitized build one check
// of each 16-byte load rather than one per value.
template <typename T, typename Element, size_t N>
bool all_inside(const Element (&values)[N], T low, T high) {
  static_assert(sizeof(Element) == sizeof(T));
  using Four = typename FourOf<T>::type;
  const Four lows = low - Four{};
  const Four highs = high - Four{};
  auto inside = Four{} == Four{};  // every lane true
  size_t i = 0;
  for (; i + 4 <= N; i += 4) {
    Four v;
    std::memcpy(&v, &values[i], sizeof v);
    inside &= (v >= lows) & (v <= highs);
  }
  for (int k = 0; k < 4; ++k) {
    if (inside[k] == 0) return false;
  }
  for (; i < N; ++i) {
    T v = value_of(values[i]);
    if (!(v >= low && v <= high)) return false;
  }
  return true;
}

class Checker {
 public:
  std::string failure;

  // The limits give the type, so a game quantity (f32) is checked as its float.
  template <typename T>
  void within(const char* field, int index, std::type_identity_t<T> value, T low, T high) {
    if (value >= low && value <= high) [[likely]]
      return;
    if (failure.empty()) refuse(field, index, value, low, high);
  }
  void within(const char* field, int index, f32 value, float low, float high) {
    within<float>(field, index, value.value, low, high);
  }

  // A whole array, checked after every pass (the ground alone is 3,840
  // values): one quick scan, and the element is looked for only when one is out.
  template <typename T, typename Element, size_t N>
  void all_within(const char* field, const Element (&values)[N], T low, T high) {
    if (all_inside(values, low, high)) [[likely]]
      return;
    for (int i = 0; i < static_cast<int>(N); ++i) within(field, i, values[i], low, high);
  }

  // Out of line, so that the test above is all a pass pays for.
  template <typename T>
  [[gnu::noinline]] void refuse(const char* field, int index, T value, T low, T high) {
    std::ostringstream out;
    out << field;
    if (index >= 0) out << "[" << index << "]";
    out << " = " << value << ", outside " << low << " to " << high;
    failure = out.str();
  }

  void finite(const char* field, int index, double value) {
    if (!failure.empty() || std::isfinite(value)) return;
    std::ostringstream out;
    out << field;
    if (index >= 0) out << "[" << index << "]";
    out << " = " << value << ", not a finite number";
    failure = out.str();
  }

  template <size_t N>
  void finite(const char* field, const f32 (&values)[N]) {
    // A float is finite exactly when it lies within the largest ones.
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (all_inside(values, -kLargest, kLargest)) [[likely]]
      return;
    for (int i = 0; i < static_cast<int>(N); ++i) finite(field, i, values[i]);
  }

  void either(const char* field, int32_t value, int32_t a, int32_t b) {
    if (!failure.empty() || value == a || value == b) return;
    failure = std::string(field) + " = " + std::to_string(value) + ", neither " + std::to_string(a) + " nor " +
              std::to_string(b);
  }
};

// The characters before the first NUL, or the whole array's size when it
// has none (a text that would be drawn past its end).
template <size_t N>
int text_length(const char (&text)[N]) {
  const void* end = std::memchr(text, '\0', N);
  return end ? static_cast<int>(static_cast<const char*>(end) - text) : static_cast<int>(N);
}

constexpr int32_t kFrames = 3;            // a figure's animation frames, 0 to 2
constexpr int32_t kColonistLowest = 242;  // hanging below the ship near the bottom, and falling a row past
constexpr int32_t kColonistDepth = 12;    // a walking colonist's lowest row, below the ground row
// Far past any place or speed play reaches (the widest is an enemy that
// drifts with the camera while it waits, some ten thousand columns), and far
// inside what an int holds, so that whatever a few hundred passes make of a
// position it still converts to a column or row.
constexpr float kFar = 1.0e6f;
// Counters, timers and the score: past what any game counts (2^30 passes
// are two hundred days), and far enough inside an int that the game's own
// additions to them never overflow it.
constexpr int32_t kCountLimit = 1 << 30;
constexpr int32_t kMostWaves = 10000;  // the bonus count adds 100 x wave points per colonist
constexpr int32_t kMostPoints = 10000;
constexpr float kTopSpeed = 100.0f;  // the ship's top speed is about 6.6 columns a frame

template <size_t N>
void far_within(Checker& c, const char* field, const f32 (&values)[N]) {
  c.all_within(field, values, -kFar, kFar);
}

void check_ground(Checker& c, const GameState& g) {
  // A skimming abductor flies 16 rows above the ground, and a walking
  // colonist's 8 rows end 12 rows below it, still on the screen.
  c.all_within("terrain_height", g.terrain_height, kPlayfieldTop + kSkimHeight, kScreenHeight - kColonistDepth);
  c.all_within("terrain_line", g.terrain_line, kPlayfieldTop, kScreenHeight - 1);
}

void check_numbers(Checker& c, const GameState& g) {
  for (auto [name, value] : {std::pair{"frame_counter", g.frame_counter},
                             {"flash_timer", g.flash_timer},
                             {"status_counter", g.status_counter},
                             {"siren_timer", g.siren_timer},
                             {"siren_step_timer", g.siren_step_timer},
                             {"hyperspace_timer", g.hyperspace_timer},
                             {"smart_bombs", g.smart_bombs},
                             {"death_timer", g.death_timer},
                             {"lives", g.lives},
                             {"debris_timer", g.debris_timer},
                             {"wave_end_timer", g.wave_end_timer},
                             {"planet_flash_timer", g.planet_flash_timer},
                             {"harrier_interval", g.harrier_interval},
                             {"harrier_timer", g.harrier_timer},
                             {"score", g.score},
                             {"next_bonus_score", g.next_bonus_score},
                             {"message_timer", g.message_timer},
                             {"bonus_colonists_shown", g.bonus_colonists_shown}}) {
    c.within(name, -1, value, 0, kCountLimit);
  }
  c.within("wave", -1, g.wave, 1, kMostWaves);
  c.within("paused", -1, g.paused, 0, 1);
  c.within("award_sound_sign", -1, g.award_sound_sign, -1, 1);
  c.within("siren_level", -1, g.siren_level, 0.0f, 7.0f);
  c.within("abductor_lift_speed", -1, g.abductor_lift_speed, -kFar, kFar);
  for (auto [name, value] : {std::pair{"scroll_delta", g.scroll_delta},
                             {"siren_sign", g.siren_sign},
                             {"award_pitch_base", g.award_pitch_base},
                             {"award_pitch_step", g.award_pitch_step}}) {
    c.finite(name, -1, value);
  }
  // The text cursor inside the frame.
  c.within("text_row", -1, g.text_row, 0, 29);
  c.within("text_col", -1, g.text_col, 0, kTextColumns);
}

void check_ship(Checker& c, const GameState& g) {
  // The ship and the camera stay where flying, gliding and jumping can put
  // them: a jump lands on rows 50 to 230, and a climb or descent step taken
  // from just inside the flight limits (51, 229) ends up to 1.5 rows past them.
  c.within("ship_x", -1, g.ship_x, kShipStartX, kGlideRightLimit);
  c.within("ship_y", -1, g.ship_y, static_cast<float>(kPlayfieldTop) - kShipClimbStep, kShipLowestRow + kShipClimbStep);
  c.within("ship_speed", -1, g.ship_speed, -kTopSpeed, kTopSpeed);
  c.within("camera_x", -1, g.camera_x, 0.0f, static_cast<float>(kWorldWidth));
  c.either("ship_facing", g.ship_facing, -1, 1);
  c.within("ship_sprite", -1, g.ship_sprite, 0, kSpriteCount - kFrames);
  c.within("ship_frame", -1, g.ship_frame, 0, kFrames - 1);
  far_within(c, "debris_x", g.debris_x);
  far_within(c, "debris_y", g.debris_y);
  far_within(c, "debris_vx", g.debris_vx);
  far_within(c, "debris_vy", g.debris_vy);
}

void check_objects(Checker& c, const GameState& g) {
  for (int i = 0; i < kObjectSlots; ++i) {
    const ObjectSlot& o = g.object_table[i];
    c.within("object_table.x", i, o.x, -kFar, kFar);
    c.within("object_table.y", i, o.y, -kFar, kFar);
    c.within("object_table.vx", i, o.vx, -kFar, kFar);
    c.within("object_table.vy", i, o.vy, -kFar, kFar);
    c.within("object_table.spawn_delay", i, o.spawn_delay, 0, kCountLimit);
    c.within("object_table.state", i, o.state, 0, kCountLimit);
    c.within("object_table.ai_timer", i, o.ai_timer, 0, kCountLimit);
    c.within("object_table.points", i, o.points, 0, kMostPoints);
    if (i >= kFirstUnusedSlot) {
      c.within("object_table.active (never-filled slot)", i, o.active, 0, 0);
      c.within("object_table.spawn_delay (never-filled slot)", i, o.spawn_delay, 0, 0);
      continue;
    }
    if (!o.active) continue;
    // Object rows: a wrapping object and an abductor stay in the playfield
    // (an active object placed at row 50 has not moved yet); a colonist may
    // hang below a lifting abductor or the ship, down to row 239, or fall
    // one row past.
    if (i < kFirstAbductor) {
      c.within("object_table.y (colonist)", i, o.y, static_cast<float>(kPlayfieldTop),
               static_cast<float>(kColonistLowest));
    } else if (o.wraps_vertically) {
      c.within("object_table.y", i, o.y, static_cast<float>(kScannerDividerRow), static_cast<float>(kPlayfieldBottom));
    } else {
      c.within("object_table.y", i, o.y, static_cast<float>(kPlayfieldTop), static_cast<float>(kPlayfieldBottom));
    }
  }
}

void check_pools(Checker& c, const GameState& g) {
  for (int i = 0; i < kLaserSlots; ++i) {
    if (!g.laser_active[i]) continue;
    c.within("laser_x", i, g.laser_x[i], 0, kScreenWidth - 1);
    c.within("laser_y", i, g.laser_y[i], 55, 236);  // six rows below the ship
    c.within("laser_dx", i, g.laser_dx[i], -8, 8);
  }
  c.finite("shot_x", g.shot_x);
  c.finite("shot_y", g.shot_y);
  c.finite("shot_vx", g.shot_vx);
  c.finite("shot_vy", g.shot_vy);
  c.finite("award_timer", g.award_timer);
  c.finite("award_sprite", g.award_sprite);
  c.finite("award_frame", g.award_frame);
  for (int i = 0; i < kShotSlots; ++i) {
    c.within("shot_timer", i, g.shot_timer[i], 0, kCountLimit);
    if (!g.shot_active[i]) continue;  // a spent shot moves on unseen until it is fired again
    c.within("shot_x", i, g.shot_x[i], -kFar, kFar);
    c.within("shot_y", i, g.shot_y[i], -kFar, kFar);
    c.within("shot_vx", i, g.shot_vx[i], -kFar, kFar);
    c.within("shot_vy", i, g.shot_vy[i], -kFar, kFar);
  }
  c.all_within("particle_timer", g.particle_timer, 0, kCountLimit);
  far_within(c, "particle_x", g.particle_x);
  far_within(c, "particle_y", g.particle_y);
  far_within(c, "particle_vx", g.particle_vx);
  far_within(c, "particle_vy", g.particle_vy);
  for (int i = 0; i < kAwardSlots; ++i) {
    c.within("award_x", i, g.award_x[i], -kFar, kFar);
    c.within("award_vx", i, g.award_vx[i], -kFar, kFar);
    if (!g.award_active[i]) continue;
    // An award shows where a colonist was caught or set down, and stays on its row.
    c.within("award_y", i, g.award_y[i], static_cast<float>(kPlayfieldTop), static_cast<float>(kColonistLowest));
    c.within("award_sprite", i, g.award_sprite[i], static_cast<float>(sprite::kAward250),
             static_cast<float>(sprite::kAward500));
    c.within("award_frame", i, g.award_frame[i], 0.0f, static_cast<float>(kFrames - 1));
  }

  // Pools' next indices.
  c.within("next_laser", -1, g.next_laser, 0, kLaserSlots - 1);
  c.within("next_shot", -1, g.next_shot, 0, kShotSlots - 1);
  c.within("next_particle", -1, g.next_particle, 0, kParticleSlots - 1);
  c.within("next_award", -1, g.next_award, 0, kAwardSlots - 1);
  c.within("next_harrier", -1, g.next_harrier, kFirstHarrier, kFirstMinelayer - 1);
  c.within("next_splinter", -1, g.next_splinter, kFirstSplinter, kFirstUnusedSlot - 1);
}

}  // namespace

std::string check_invariants(const GameState& g) {
  Checker c;
  // At any moment, set up or not: every field the game uses to index an
  // array, and every text it draws, stays inside what it indexes, so a state
  // read from a file can never make the game read or write past its own.
  // Each field is bounded on its own before any sum of them is taken.
  c.all_within("sprite_top_row", g.sprite_top_row, 0, kSpriteSide);
  c.all_within("sprite_bottom_row", g.sprite_bottom_row, 0, kSpriteSide);
  for (int i = 0; i < kObjectSlots; ++i) {
    const ObjectSlot& o = g.object_table[i];
    c.within("object_table.partner", i, o.partner, 0, kObjectSlots - 1);
    // The sprite drawn is sprite + frame: a base sprite with its three frames.
    c.within("object_table.sprite", i, o.sprite, 0, kSpriteCount - kFrames);
    c.within("object_table.frame", i, o.frame, 0, kFrames - 1);
  }
  c.within("score_colour_index", -1, g.score_colour_index, 0, 4);
  c.within("next_harrier (any time)", -1, g.next_harrier, 0, kObjectSlots - 1);
  c.within("next_splinter (any time)", -1, g.next_splinter, 0, kObjectSlots - 1);
  c.within("message_text's length", -1, text_length(g.message_text), 0, kTextColumns);
  c.within("format_buffer's length", -1, text_length(g.format_buffer), 0, static_cast<int>(sizeof g.format_buffer) - 1);

  // Before the first game (intro, start and title screens) the play state
  // has not been set up; new_game's bonus threshold tells that it has.
  if (g.next_bonus_score == 0) return c.failure;

  check_ground(c, g);
  check_numbers(c, g);
  check_ship(c, g);
  check_objects(c, g);
  check_pools(c, g);
  return c.failure;
}

std::string check_start_state(const GameState& g) {
  // A game's first pass always finds a game set up, so every invariant of
  // play applies.
  if (g.next_bonus_score == 0) return "no game set up in it";
  return check_invariants(g);
}
