// The start screen and the title screen shown before the first game.
#pragma once

void start_screen();
void title_screen();
