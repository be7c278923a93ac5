// The pause and the centred end-of-wave message.
#pragma once

void toggle_pause();
void update_message();
