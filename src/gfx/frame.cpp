#include "gfx/frame.h"

#include "gfx/frame_buffer.h"
#include "gfx/sprites.h"
#include "state/game_state.h"

namespace {

constexpr int kScannerCentre = 140;  // scanner column of the camera (x = 0)
// Beyond this a position counts as left of the camera: the scanner shows 960
// columns ahead and 640 behind, not half the world each way.
// Kept as the game has always played.
constexpr int kScannerBehind = 960;
// Particles, shots and debris are clipped to the rows above this one; a
// 2 x 2 block stops a row earlier.
constexpr int kPlotEndRow = 238;

// Tested on the float itself: 0.0 is outside, 0.5 is inside and lands on
// column 0.
bool in_sprite_window(f32 x) { return x > 0 && x < kSpriteWindowEnd; }

// The draw pass paints sprites, the erase pass blacks out the same pixels.
void paint_sprite(bool erasing, int sprite, int x, int y) {
  if (erasing) {
    erase_sprite(sprite, x, y);
  } else {
    draw_sprite(sprite, x, y);
  }
}

void ship(bool erasing) {
  paint_sprite(erasing, game.ship_sprite + game.ship_frame, static_cast<int>(game.ship_x),
               static_cast<int>(game.ship_y));
}

void ship_on_scanner(uint8_t colour) {
  plot_scanner(static_cast<int>(game.ship_x), static_cast<int>(game.ship_y), colour);
  // The 10 is added before truncation.
  plot_scanner(static_cast<int>(game.ship_x + 10), static_cast<int>(game.ship_y), colour);
}

void objects(bool erasing) {
  for (const ObjectSlot& o : game.object_table) {
    if (!o.active) continue;
    plot_scanner(static_cast<int>(o.x), static_cast<int>(o.y), erasing ? colour_table[0] : o.colour);
    if (in_sprite_window(o.x)) paint_sprite(erasing, o.sprite + o.frame, static_cast<int>(o.x), static_cast<int>(o.y));
  }
}

void shots(uint8_t colour) {
  for (int i = 0; i < kShotSlots; ++i) {
    if (game.shot_active[i]) plot_block(static_cast<int>(game.shot_x[i]), static_cast<int>(game.shot_y[i]), colour);
  }
}

void particles(bool erasing) {
  for (int i = 0; i < kParticleSlots; ++i) {
    if (!game.particle_active[i]) continue;
    plot_playfield(static_cast<int>(game.particle_x[i]), static_cast<int>(game.particle_y[i]),
                   erasing ? colour_table[0] : game.particle_colour[i]);
  }
}

void awards(bool erasing) {
  for (int i = 0; i < kAwardSlots; ++i) {
    if (!game.award_active[i] || !in_sprite_window(game.award_x[i])) continue;
    // Sprite and frame are both floats; their sum is truncated.
    int sprite = static_cast<int>(game.award_sprite[i] + game.award_frame[i]);
    paint_sprite(erasing, sprite, static_cast<int>(game.award_x[i]), static_cast<int>(game.award_y[i]));
  }
}

// Both passes rest in the last frames of a wave's countdown.
bool resting_for_wave_end() { return game.wave_end_timer >= 1 && game.wave_end_timer <= 3; }

}  // namespace

// Later steps paint over earlier ones: terrain over the ship, objects over
// the terrain, shots, particles, lasers and awards over the objects.
void draw_frame() {
  if (resting_for_wave_end()) return;
  ship(false);
  draw_terrain(static_cast<uint8_t>(game.ground_colour));
  ship_on_scanner(colour_table[15]);
  objects(false);
  shots(colour_table[15]);
  particles(false);
  draw_lasers(game.laser_colour);
  awards(false);
}

// The same things with the same tests, in black. Nothing moves between the
// two passes, so this removes exactly what draw_frame painted.
void erase_frame() {
  if (resting_for_wave_end()) return;
  ship(true);
  draw_terrain(colour_table[0]);
  ship_on_scanner(colour_table[0]);
  objects(true);
  shots(colour_table[0]);
  draw_lasers(colour_table[0]);
  particles(true);
  awards(true);
}

void draw_lasers(uint8_t colour) {
  for (int i = 0; i < kLaserSlots; ++i) {
    if (!game.laser_active[i]) continue;
    // The tail sits halfway between the head and the ship's current centre.
    int32_t mid = static_cast<int32_t>((game.laser_x[i] + game.ship_x + 8) / 2);
    int32_t first = mid;
    int32_t last = game.laser_x[i] - 1;
    if (game.laser_dx[i] <= 0) {
      first = game.laser_x[i];
      last = mid - 1;
    }
    for (int32_t c = first; c <= last; ++c) {
      if (game.laser_gap[c] == 1) plot(c, game.laser_y[i], colour);
    }
  }
}

void draw_terrain(uint8_t colour) {
  if (!game.planet_intact) return;  // a destroyed planet has no terrain line
  // The draw and erase passes wrap the camera themselves, the one write of
  // game state in drawing (the ship's update has wrapped it already, so only
  // a camera still out of range changes). Exactly 1600.0 stays: the table's
  // copy of the first 320 columns covers it.
  // Kept as the game has always played.
  if (game.camera_x > kWorldWidth) game.camera_x -= kWorldWidth;
  if (game.camera_x < 0) game.camera_x += kWorldWidth;
  int cx = static_cast<int>(game.camera_x);
  for (int x = 0; x < kScreenWidth; ++x) plot(x, game.terrain_line[cx + x], colour);
}

void plot_scanner(int x, int y, uint8_t colour) {
  if (x > kScannerBehind) x -= kWorldWidth;
  int sx = x / 10 + kScannerCentre;
  int sy = y / 5;
  if (sy >= 0 && sy < kScannerRows && sx > 0 && sx < kScreenWidth) plot(sx, sy, colour);
}

void plot_playfield(int x, int y, uint8_t colour) {
  if (y > kScannerDividerRow && y < kPlotEndRow && x > 0 && x < kScreenWidth) plot(x, y, colour);
}

void plot_block(int x, int y, uint8_t colour) {
  if (!(y > kScannerDividerRow && y < kPlotEndRow - 1 && x > 0 && x < kScreenWidth - 1)) return;
  plot(x, y, colour);
  plot(x + 1, y, colour);
  plot(x, y + 1, colour);
  plot(x + 1, y + 1, colour);
}

// No test of the screen's edges: the caller keeps the pixel on the screen.
void plot(int x, int y, uint8_t colour) {
  if (uint8_t* pixel = frame_byte(x, y)) *pixel = colour;
}
