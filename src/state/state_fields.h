// The list of every field of the game state, for whatever must go over the
// whole state field by field: the fingerprints and a saved state.
#pragma once

#include "state/game_state.h"

// Calls visit(field) for every field of the state, in declaration order; the
// object table slot by slot, field by field. A field added to GameState or
// ObjectSlot goes here too (the tests check that nothing is left out). State
// is GameState or const GameState: the fingerprints read the fields, a
// restore writes them.
template <typename State, typename Visit>
void for_each_state_field(State& g, Visit&& visit) {
  visit(g.frame_counter);
  visit(g.game_frozen);
  visit(g.speed_mode);
  visit(g.flash_timer);
  visit(g.flash_colour);
  visit(g.scroll_delta);
  visit(g.key_down);
  visit(g.key_hit);
  visit(g.frame_buffer);
  visit(g.sprite_sheet);
  visit(g.sprite_top_row);
  visit(g.sprite_bottom_row);
  visit(g.font_glyphs);
  visit(g.text_col);
  visit(g.text_row);
  visit(g.score_colour);
  visit(g.score_colour_index);
  visit(g.status_counter);
  visit(g.siren_timer);
  visit(g.siren_step_timer);
  visit(g.siren_level);
  visit(g.siren_sign);
  visit(g.terrain_height);
  visit(g.terrain_line);
  visit(g.camera_x);
  visit(g.ship_x);
  visit(g.ship_y);
  visit(g.ship_speed);
  visit(g.ship_facing);
  visit(g.ship_sprite);
  visit(g.ship_frame);
  visit(g.hyperspace_timer);
  visit(g.smart_bombs);
  visit(g.laser_active);
  visit(g.laser_x);
  visit(g.laser_y);
  visit(g.laser_dx);
  visit(g.next_laser);
  visit(g.laser_colour);
  visit(g.laser_gap);
  visit(g.ship_destroyed);
  visit(g.death_timer);
  visit(g.lives);
  visit(g.debris_x);
  visit(g.debris_y);
  visit(g.debris_vx);
  visit(g.debris_vy);
  visit(g.debris_timer);
  for (auto& o : g.object_table) {
    visit(o.x);
    visit(o.y);
    visit(o.vx);
    visit(o.vy);
    visit(o.active);
    visit(o.spawn_delay);
    visit(o.sprite);
    visit(o.frame);
    visit(o.state);
    visit(o.partner);
    visit(o.ai_timer);
    visit(o.colour);
    visit(o.points);
    visit(o.wraps_vertically);
    visit(o.on_screen);
    visit(o.was_on_screen);
  }
  visit(g.shot_active);
  visit(g.shot_timer);
  visit(g.shot_x);
  visit(g.shot_y);
  visit(g.shot_vx);
  visit(g.shot_vy);
  visit(g.next_shot);
  visit(g.particle_active);
  visit(g.particle_timer);
  visit(g.particle_x);
  visit(g.particle_y);
  visit(g.particle_vx);
  visit(g.particle_vy);
  visit(g.particle_colour);
  visit(g.next_particle);
  visit(g.award_active);
  visit(g.award_x);
  visit(g.award_y);
  visit(g.award_vx);
  visit(g.award_timer);
  visit(g.award_sprite);
  visit(g.award_frame);
  visit(g.next_award);
  visit(g.award_sound_start);
  visit(g.award_sound_next);
  visit(g.award_sound_sign);
  visit(g.award_pitch_base);
  visit(g.award_pitch_step);
  visit(g.wave);
  visit(g.wave_end_timer);
  visit(g.planet_intact);
  visit(g.planet_flash_timer);
  visit(g.ground_colour);
  visit(g.abductor_lift_speed);
  visit(g.harrier_interval);
  visit(g.harrier_timer);
  visit(g.next_harrier);
  visit(g.next_splinter);
  visit(g.score);
  visit(g.next_bonus_score);
  visit(g.paused);
  visit(g.message_active);
  visit(g.message_timer);
  visit(g.message_kind);
  visit(g.message_text);
  visit(g.format_buffer);
  visit(g.bonus_colonists_shown);
  visit(g.random_state);
}
