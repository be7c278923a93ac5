#include "state/invariants.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "state/game_state.h"
#include "state/object_names.h"

namespace {

class Checker {
 public:
  std::string failure;

  // The limits give the type, so a game quantity (f32) is checked as its float.
  template <typename T>
  void within(const char* field, int index, std::type_identity_t<T> value, T low, T high) {
    if (!failure.empty() || (value >= low && value <= high)) return;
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

  template <int N>
  void finite(const char* field, const f32 (&values)[N]) {
    for (int i = 0; i < N; ++i) finite(field, i, values[i]);
  }
};

// The characters before the first NUL, or the whole array's size when it
// has none (a text that would be drawn past its end).
template <size_t N>
int text_length(const char (&text)[N]) {
  const void* end = std::memchr(text, '\0', N);
  return end ? static_cast<int>(static_cast<const char*>(end) - text) : static_cast<int>(N);
}

}  // namespace

std::string check_invariants(const GameState& g) {
  Checker c;
  // At any moment, set up or not: every field the game uses to index an
  // array, and every text it draws, stays inside what it indexes, so a state
  // read from a file can never make the game read or write past its own.
  for (int i = 0; i < kTerrainColumns; ++i) {
    c.within("terrain_height", i, g.terrain_height[i], 0, kScreenHeight - 1);
    c.within("terrain_line", i, g.terrain_line[i], 0, kScreenHeight - 1);
  }
  for (int i = 0; i < kSpriteCount; ++i) {
    c.within("sprite_top_row", i, g.sprite_top_row[i], 0, kSpriteSide);
    c.within("sprite_bottom_row", i, g.sprite_bottom_row[i], 0, kSpriteSide);
  }
  for (int i = 0; i < kObjectSlots; ++i) {
    const ObjectSlot& o = g.object_table[i];
    c.within("object_table.partner", i, o.partner, 0, kObjectSlots - 1);
    c.within("object_table.sprite + frame (any slot)", i, o.sprite + o.frame, 0, kSpriteCount - 1);
  }
  c.within("score_colour_index", -1, g.score_colour_index, 0, 4);
  c.within("next_harrier (any time)", -1, g.next_harrier, 0, kObjectSlots - 1);
  c.within("next_splinter (any time)", -1, g.next_splinter, 0, kObjectSlots - 1);
  c.within("message_text's length", -1, text_length(g.message_text), 0, kTextColumns);
  c.within("format_buffer's length", -1, text_length(g.format_buffer), 0, static_cast<int>(sizeof g.format_buffer) - 1);

  // Before the first game (intro, start and title screens) the play state
  // has not been set up; new_game's bonus threshold tells that it has.
  if (g.next_bonus_score == 0) return c.failure;

  for (auto [name, value] : {std::pair{"ship_x", g.ship_x},
                             {"ship_y", g.ship_y},
                             {"ship_speed", g.ship_speed},
                             {"camera_x", g.camera_x},
                             {"scroll_delta", g.scroll_delta},
                             {"abductor_lift_speed", g.abductor_lift_speed},
                             {"siren_level", g.siren_level},
                             {"siren_sign", g.siren_sign},
                             {"award_pitch_base", g.award_pitch_base},
                             {"award_pitch_step", g.award_pitch_step}}) {
    c.finite(name, -1, value);
  }
  c.finite("debris_x", g.debris_x);
  c.finite("debris_y", g.debris_y);
  c.finite("debris_vx", g.debris_vx);
  c.finite("debris_vy", g.debris_vy);
  c.finite("shot_x", g.shot_x);
  c.finite("shot_y", g.shot_y);
  c.finite("shot_vx", g.shot_vx);
  c.finite("shot_vy", g.shot_vy);
  c.finite("particle_x", g.particle_x);
  c.finite("particle_y", g.particle_y);
  c.finite("particle_vx", g.particle_vx);
  c.finite("particle_vy", g.particle_vy);
  c.finite("award_x", g.award_x);
  c.finite("award_y", g.award_y);
  c.finite("award_vx", g.award_vx);
  c.finite("award_timer", g.award_timer);
  c.finite("award_sprite", g.award_sprite);
  c.finite("award_frame", g.award_frame);
  for (int i = 0; i < kObjectSlots; ++i) {
    const ObjectSlot& o = g.object_table[i];
    c.finite("object_table.x", i, o.x);
    c.finite("object_table.y", i, o.y);
    c.finite("object_table.vx", i, o.vx);
    c.finite("object_table.vy", i, o.vy);
  }

  // The ship and the camera stay where flying, gliding and jumping can put
  // them: a jump lands on rows 50 to 230, and a climb or descent step taken
  // from just inside the flight limits (51, 229) ends up to 1.5 rows past them.
  c.within("ship_x", -1, g.ship_x, 40.0f, 240.0f);
  c.within("ship_y", -1, g.ship_y, 49.5f, 230.5f);
  c.within("camera_x", -1, g.camera_x, 0.0f, 1600.0f);
  c.within("ship_sprite + ship_frame", -1, g.ship_sprite + g.ship_frame, 0, kSpriteCount - 1);

  // Object rows: a wrapping object and an abductor stay in the playfield (an
  // active object placed at row 50 has not moved yet); a colonist may hang
  // below a lifting abductor or the ship, down to row 239, or fall one row past.
  for (int i = 0; i < kObjectSlots; ++i) {
    const ObjectSlot& o = g.object_table[i];
    if (i >= kFirstUnusedSlot) {
      c.within("object_table.active (never-filled slot)", i, o.active, 0, 0);
      c.within("object_table.spawn_delay (never-filled slot)", i, o.spawn_delay, 0, 0);
      continue;
    }
    if (!o.active) continue;
    if (i < kFirstAbductor) {
      c.within("object_table.y (colonist)", i, o.y, 51.0f, 242.0f);
    } else if (o.wraps_vertically) {
      c.within("object_table.y", i, o.y, 50.0f, 231.0f);
    } else {
      c.within("object_table.y", i, o.y, 51.0f, 231.0f);
    }
    c.within("object_table.sprite + frame", i, o.sprite + o.frame, 0, kSpriteCount - 1);
  }
  for (int i = 0; i < kAwardSlots; ++i) {
    if (g.award_active[i])
      c.within("award_sprite + award_frame", i, g.award_sprite[i] + g.award_frame[i],
               static_cast<float>(sprite::kAward250), static_cast<float>(sprite::kAward500 + 2));
  }
  for (int i = 0; i < kLaserSlots; ++i) {
    if (!g.laser_active[i]) continue;
    c.within("laser_x", i, g.laser_x[i], 0, kScreenWidth - 1);
    c.within("laser_y", i, g.laser_y[i], 55, 236);  // six rows below the ship
  }

  // Pools' next indices.
  c.within("next_laser", -1, g.next_laser, 0, kLaserSlots - 1);
  c.within("next_shot", -1, g.next_shot, 0, kShotSlots - 1);
  c.within("next_particle", -1, g.next_particle, 0, kParticleSlots - 1);
  c.within("next_award", -1, g.next_award, 0, kAwardSlots - 1);
  c.within("next_harrier", -1, g.next_harrier, kFirstHarrier, kFirstMinelayer - 1);
  c.within("next_splinter", -1, g.next_splinter, kFirstSplinter, kFirstUnusedSlot - 1);

  // Counts a game never takes below zero, and the text cursor inside the frame.
  c.within("lives", -1, g.lives, 0, 1 << 30);
  c.within("smart_bombs", -1, g.smart_bombs, 0, 1 << 30);
  c.within("text_row", -1, g.text_row, 0, 29);
  c.within("text_col", -1, g.text_col, 0, 40);
  return c.failure;
}
