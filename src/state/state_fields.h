// The list of every field of the game state, for whatever must go over the
// whole state field by field: the fingerprints, a saved state, and the checks
// of where a kept game began.
#pragma once

#include <cstdint>
#include <optional>

#include "state/game_state.h"

// What a game's start state holds in a field, whatever was played before it.
enum class StartValue : uint8_t {
  // Set by start-up from the game's own data and never changed by play:
  // every start state holds what a fresh start-up makes.
  fixed,
  // Rewritten by every new game.
  new_game,
  // Left by the game before, by design, and harmless to the score: the
  // colours and cursor of the screen's text, the random state (any that a
  // new game can leave), the keys held, the speed mode the player chose,
  // what is still flying or sounding, scratch text.
  inherited,
};

struct StateField {
  const char* name;  // as in GameState; an object's fields as "object_table.NAME"
  StartValue start;
};

// Calls visit(field, StateField) for every field of the state, in
// declaration order; the object table slot by slot, field by field. A field
// added to GameState or ObjectSlot goes here too, with its name and what a
// start state holds in it (the tests check that nothing is left out, and
// that a start state changed in any field is refused or plays the same game).
// State is GameState or const GameState: the fingerprints read the fields, a
// restore writes them.
template <typename State, typename Visit>
void for_each_described_field(State& g, Visit&& visit) {
  constexpr StartValue kFixed = StartValue::fixed;
  constexpr StartValue kNewGame = StartValue::new_game;
  constexpr StartValue kInherited = StartValue::inherited;
  visit(g.frame_counter, {"frame_counter", kNewGame});
  visit(g.game_frozen, {"game_frozen", kNewGame});
  visit(g.speed_mode, {"speed_mode", kInherited});
  visit(g.flash_timer, {"flash_timer", kInherited});
  visit(g.flash_colour, {"flash_colour", kInherited});
  visit(g.scroll_delta, {"scroll_delta", kInherited});
  visit(g.key_down, {"key_down", kInherited});
  visit(g.key_hit, {"key_hit", kNewGame});
  visit(g.frame_buffer, {"frame_buffer", kNewGame});
  visit(g.sprite_sheet, {"sprite_sheet", kFixed});
  visit(g.sprite_top_row, {"sprite_top_row", kFixed});
  visit(g.sprite_bottom_row, {"sprite_bottom_row", kFixed});
  visit(g.font_glyphs, {"font_glyphs", kFixed});
  visit(g.text_col, {"text_col", kInherited});
  visit(g.text_row, {"text_row", kInherited});
  visit(g.score_colour, {"score_colour", kInherited});
  visit(g.score_colour_index, {"score_colour_index", kInherited});
  visit(g.status_counter, {"status_counter", kInherited});
  visit(g.siren_timer, {"siren_timer", kNewGame});
  visit(g.siren_step_timer, {"siren_step_timer", kInherited});
  visit(g.siren_level, {"siren_level", kInherited});
  visit(g.siren_sign, {"siren_sign", kInherited});
  visit(g.terrain_height, {"terrain_height", kFixed});
  visit(g.terrain_line, {"terrain_line", kFixed});
  visit(g.camera_x, {"camera_x", kNewGame});
  visit(g.ship_x, {"ship_x", kNewGame});
  visit(g.ship_y, {"ship_y", kNewGame});
  visit(g.ship_speed, {"ship_speed", kNewGame});
  visit(g.ship_facing, {"ship_facing", kNewGame});
  visit(g.ship_sprite, {"ship_sprite", kNewGame});
  visit(g.ship_frame, {"ship_frame", kNewGame});
  visit(g.hyperspace_timer, {"hyperspace_timer", kNewGame});
  visit(g.smart_bombs, {"smart_bombs", kNewGame});
  visit(g.laser_active, {"laser_active", kNewGame});
  visit(g.laser_x, {"laser_x", kInherited});
  visit(g.laser_y, {"laser_y", kInherited});
  visit(g.laser_dx, {"laser_dx", kInherited});
  visit(g.next_laser, {"next_laser", kNewGame});
  visit(g.laser_colour, {"laser_colour", kInherited});
  visit(g.laser_gap, {"laser_gap", kFixed});
  visit(g.ship_destroyed, {"ship_destroyed", kNewGame});
  visit(g.death_timer, {"death_timer", kNewGame});
  visit(g.lives, {"lives", kNewGame});
  visit(g.debris_x, {"debris_x", kInherited});
  visit(g.debris_y, {"debris_y", kInherited});
  visit(g.debris_vx, {"debris_vx", kInherited});
  visit(g.debris_vy, {"debris_vy", kInherited});
  visit(g.debris_timer, {"debris_timer", kNewGame});
  for (auto& o : g.object_table) {
    visit(o.x, {"object_table.x", kNewGame});
    visit(o.y, {"object_table.y", kNewGame});
    visit(o.vx, {"object_table.vx", kNewGame});
    visit(o.vy, {"object_table.vy", kNewGame});
    visit(o.active, {"object_table.active", kNewGame});
    visit(o.spawn_delay, {"object_table.spawn_delay", kNewGame});
    visit(o.sprite, {"object_table.sprite", kNewGame});
    visit(o.frame, {"object_table.frame", kNewGame});
    visit(o.state, {"object_table.state", kNewGame});
    visit(o.partner, {"object_table.partner", kNewGame});
    visit(o.ai_timer, {"object_table.ai_timer", kNewGame});
    visit(o.colour, {"object_table.colour", kNewGame});
    visit(o.points, {"object_table.points", kNewGame});
    visit(o.wraps_vertically, {"object_table.wraps_vertically", kNewGame});
    visit(o.on_screen, {"object_table.on_screen", kNewGame});
    visit(o.was_on_screen, {"object_table.was_on_screen", kNewGame});
  }
  visit(g.shot_active, {"shot_active", kNewGame});
  visit(g.shot_timer, {"shot_timer", kNewGame});
  visit(g.shot_x, {"shot_x", kNewGame});
  visit(g.shot_y, {"shot_y", kNewGame});
  visit(g.shot_vx, {"shot_vx", kNewGame});
  visit(g.shot_vy, {"shot_vy", kNewGame});
  visit(g.next_shot, {"next_shot", kNewGame});
  visit(g.particle_active, {"particle_active", kNewGame});
  visit(g.particle_timer, {"particle_timer", kInherited});
  visit(g.particle_x, {"particle_x", kInherited});
  visit(g.particle_y, {"particle_y", kInherited});
  visit(g.particle_vx, {"particle_vx", kInherited});
  visit(g.particle_vy, {"particle_vy", kInherited});
  visit(g.particle_colour, {"particle_colour", kInherited});
  visit(g.next_particle, {"next_particle", kInherited});
  visit(g.award_active, {"award_active", kNewGame});
  visit(g.award_x, {"award_x", kInherited});
  visit(g.award_y, {"award_y", kInherited});
  visit(g.award_vx, {"award_vx", kInherited});
  visit(g.award_timer, {"award_timer", kInherited});
  visit(g.award_sprite, {"award_sprite", kInherited});
  visit(g.award_frame, {"award_frame", kInherited});
  visit(g.next_award, {"next_award", kNewGame});
  visit(g.award_sound_start, {"award_sound_start", kInherited});
  visit(g.award_sound_next, {"award_sound_next", kInherited});
  visit(g.award_sound_sign, {"award_sound_sign", kInherited});
  visit(g.award_pitch_base, {"award_pitch_base", kInherited});
  visit(g.award_pitch_step, {"award_pitch_step", kInherited});
  visit(g.wave, {"wave", kNewGame});
  visit(g.wave_end_timer, {"wave_end_timer", kNewGame});
  visit(g.planet_intact, {"planet_intact", kNewGame});
  visit(g.planet_flash_timer, {"planet_flash_timer", kNewGame});
  visit(g.ground_colour, {"ground_colour", kNewGame});
  visit(g.abductor_lift_speed, {"abductor_lift_speed", kNewGame});
  visit(g.harrier_interval, {"harrier_interval", kFixed});
  visit(g.harrier_timer, {"harrier_timer", kNewGame});
  visit(g.next_harrier, {"next_harrier", kNewGame});
  visit(g.next_splinter, {"next_splinter", kNewGame});
  visit(g.score, {"score", kNewGame});
  visit(g.next_bonus_score, {"next_bonus_score", kNewGame});
  visit(g.paused, {"paused", kNewGame});
  visit(g.message_active, {"message_active", kNewGame});
  visit(g.message_timer, {"message_timer", kInherited});
  visit(g.message_kind, {"message_kind", kInherited});
  visit(g.message_text, {"message_text", kInherited});
  visit(g.format_buffer, {"format_buffer", kInherited});
  visit(g.bonus_colonists_shown, {"bonus_colonists_shown", kNewGame});
  visit(g.random_state, {"random_state", kInherited});
}

// Calls visit(field) for every field, as above.
template <typename State, typename Visit>
void for_each_state_field(State& g, Visit&& visit) {
  for_each_described_field(g, [&visit](auto& field, const StateField&) { visit(field); });
}

// The first field of that kind in which a and b differ, if one does.
std::optional<StateField> first_field_apart(const GameState& a, const GameState& b, StartValue kind);
