// Set-1 scancodes of the keys the game reads.
#pragma once

namespace key {
constexpr int kEscape = 1;
constexpr int kTab = 15;
constexpr int kP = 25;
constexpr int kEnter = 28;
constexpr int kA = 30;
constexpr int kH = 35;
constexpr int kZ = 44;
constexpr int kC = 46;
constexpr int kRightShift = 54;
constexpr int kSpace = 57;
constexpr int kF1 = 59;
constexpr int kF2 = 60;
constexpr int kF3 = 61;
constexpr int kF5 = 63;
constexpr int kF6 = 64;
constexpr int kF7 = 65;
constexpr int kF12 = 88;
}  // namespace key
