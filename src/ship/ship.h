// The ship's flight, the camera and the ship's animation.
#pragma once

void update_ship();
float max_f(float a, float b);
float min_f(float a, float b);
