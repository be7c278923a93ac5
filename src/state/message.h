// Asking for a centred message: the request is state the message update in
// screens/ draws from, so any room can make one.
#pragma once

#include <cstdint>

// The message with the bonus count below it; any other kind is text alone.
constexpr int32_t kEndOfWaveMessage = 2;

void show_message(const char* text, int32_t kind, int32_t frames);
