// The whole mutable game state: one aggregate, one instance (`game`).
// Everything here lives for the whole process; nothing is allocated while the
// game runs. reset_game_state() puts it back to the program-start values.
// The synthesizer record lives in src/sound (it is shared with the audio
// thread); the video surface belongs to the platform.
#pragma once

#include <cstdint>

#include "state/f32.h"

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr int kTextColumns = 40;  // 8-pixel text cells on a row
constexpr int kFrameBufferSize = 90000;

constexpr int kObjectSlots = 100;
constexpr int kLaserSlots = 8;
constexpr int kShotSlots = 20;
constexpr int kParticleSlots = 120;
constexpr int kDebrisPieces = 50;
constexpr int kAwardSlots = 5;

constexpr int kSpriteCount = 40;
constexpr int kSpriteSide = 16;
constexpr int kSpriteBytes = kSpriteSide * kSpriteSide;  // 16 rows of 16 pixels
constexpr int kGlyphCount = 128;
constexpr int kGlyphBytes = 64;  // 8 rows of 8 pixels
constexpr int kWorldWidth = 1600;
constexpr int kTerrainColumns = kWorldWidth + kScreenWidth;  // the world plus a copy of its first screen
constexpr int kHalfWorld = kWorldWidth / 2;                  // no place lies farther than this from another
// The screen's rows: the scanner on rows 0 to 49, its divider on row 50 and
// below it the playfield, rows 51 to 231, where objects stay.
constexpr int32_t kScannerRows = 50;
constexpr int32_t kScannerDividerRow = kScannerRows;
constexpr int32_t kPlayfieldTop = kScannerDividerRow + 1;
constexpr int32_t kPlayfieldBottom = 231;
constexpr int32_t kPlayfieldHeight = kPlayfieldBottom - kPlayfieldTop;  // 180, the length of a vertical wrap
constexpr int32_t kSkimHeight = 16;                                     // a skimming abductor's rows above the ground
// The row a colonist is set down on at the start of a wave.
constexpr int32_t kColonistStartRow = 222;
// An object from x 0 to this is on the screen; its sprite cell drawn further
// right would leave it.
constexpr int32_t kSpriteWindowEnd = 304;
// The ship: where every life starts, the rows it flies between (each step is
// taken from inside them) and the columns its glide settles on.
constexpr float kShipStartX = 40.0f;
constexpr float kShipStartY = 100.0f;
constexpr float kShipClimbStep = 1.5f;
constexpr float kShipLowestRow = 229.0f;
constexpr float kGlideLeftLimit = 50.0f;    // where a ship facing right settles
constexpr float kGlideRightLimit = 240.0f;  // where a ship facing left settles
constexpr int kKeyCount = 256;

// Slot ranges of object_table: the kind of an object is given by its slot.
constexpr int kFirstColonist = 0;
constexpr int kFirstAbductor = 10;
constexpr int kFirstHarrier = 25;
constexpr int kFirstMinelayer = 30;
constexpr int kFirstCluster = 40;
constexpr int kFirstSplinter = 50;
constexpr int kFirstUnusedSlot = 70;

struct ObjectSlot {
  f32 x;  // camera-relative world x, 0 to 1600
  f32 y;  // screen row of the sprite's top
  f32 vx;
  f32 vy;
  int32_t active;
  int32_t spawn_delay;
  int32_t sprite;
  int32_t frame;
  int32_t state;
  int32_t partner;
  int32_t ai_timer;
  uint8_t colour;  // a palette value, not a colour_table index
  int32_t points;
  int32_t wraps_vertically;
  int32_t on_screen;
  int32_t was_on_screen;
};

struct GameState {
  // Main loop
  int32_t frame_counter;
  int32_t game_frozen;
  int32_t speed_mode;
  int32_t flash_timer;
  int32_t flash_colour;
  f32 scroll_delta;

  // Keyboard, indexed by set-1 scancode
  int32_t key_down[kKeyCount];
  int32_t key_hit[kKeyCount];

  // Graphics
  uint8_t frame_buffer[kFrameBufferSize];
  uint8_t sprite_sheet[kSpriteCount * kSpriteBytes];
  int32_t sprite_top_row[kSpriteCount];
  int32_t sprite_bottom_row[kSpriteCount];
  uint8_t font_glyphs[kGlyphCount * kGlyphBytes];
  int32_t text_col;
  int32_t text_row;
  int32_t score_colour;
  int32_t score_colour_index;
  int32_t status_counter;

  // Siren
  int32_t siren_timer;
  int32_t siren_step_timer;
  f32 siren_level;
  f32 siren_sign;

  // Terrain
  int32_t terrain_height[kTerrainColumns];
  int32_t terrain_line[kTerrainColumns];

  // Ship and camera
  f32 camera_x;
  f32 ship_x;
  f32 ship_y;
  f32 ship_speed;
  int32_t ship_facing;
  int32_t ship_sprite;
  int32_t ship_frame;
  int32_t hyperspace_timer;
  int32_t smart_bombs;

  // Lasers
  int32_t laser_active[kLaserSlots];
  int32_t laser_x[kLaserSlots];
  int32_t laser_y[kLaserSlots];
  int32_t laser_dx[kLaserSlots];
  int32_t next_laser;
  uint8_t laser_colour;
  int32_t laser_gap[kScreenWidth];

  // Ship destruction and lives
  int32_t ship_destroyed;
  int32_t death_timer;
  int32_t lives;
  f32 debris_x[kDebrisPieces];
  f32 debris_y[kDebrisPieces];
  f32 debris_vx[kDebrisPieces];
  f32 debris_vy[kDebrisPieces];
  int32_t debris_timer;

  // Objects
  ObjectSlot object_table[kObjectSlots];

  // Enemy shots and mines
  int32_t shot_active[kShotSlots];
  int32_t shot_timer[kShotSlots];
  f32 shot_x[kShotSlots];
  f32 shot_y[kShotSlots];
  f32 shot_vx[kShotSlots];
  f32 shot_vy[kShotSlots];
  int32_t next_shot;

  // Particles
  int32_t particle_active[kParticleSlots];
  int32_t particle_timer[kParticleSlots];
  f32 particle_x[kParticleSlots];
  f32 particle_y[kParticleSlots];
  f32 particle_vx[kParticleSlots];
  f32 particle_vy[kParticleSlots];
  uint8_t particle_colour[kParticleSlots];
  int32_t next_particle;

  // Rescue awards and their sound
  int32_t award_active[kAwardSlots];
  f32 award_x[kAwardSlots];
  f32 award_y[kAwardSlots];
  f32 award_vx[kAwardSlots];
  f32 award_timer[kAwardSlots];
  f32 award_sprite[kAwardSlots];
  f32 award_frame[kAwardSlots];
  int32_t next_award;
  uint32_t award_sound_start;
  uint32_t award_sound_next;
  int32_t award_sound_sign;
  f32 award_pitch_base;
  f32 award_pitch_step;

  // Waves, planet, enemies
  int32_t wave;
  int32_t wave_end_timer;
  int32_t planet_intact;
  int32_t planet_flash_timer;
  int32_t ground_colour;
  f32 abductor_lift_speed;
  int32_t harrier_interval;
  int32_t harrier_timer;
  int32_t next_harrier;
  int32_t next_splinter;

  // Score
  int32_t score;
  int32_t next_bonus_score;

  // Pause and messages
  int32_t paused;
  int32_t message_active;
  int32_t message_timer;
  int32_t message_kind;
  char message_text[256];
  char format_buffer[40];
  int32_t bonus_colonists_shown;

  // The game's own random stream (see random.h); part of the state so that a
  // saved state replays exactly. 1 is where an unseeded C library starts.
  uint32_t random_state = 1;
};

extern GameState game;

// Back to the program-start values, padding bytes included, so that a record
// compares byte for byte with a fresh one.
void reset_game_state();

// No ship is left: the game has ended, frozen, and Space starts the next.
inline bool game_over(const GameState& g = game) { return g.lives <= 0; }
