// What must hold between any two passes of a game, whatever the player does.
#pragma once

#include <string>

// Empty when every invariant holds; otherwise the first broken one, naming
// the field and its value.
std::string check_invariants();
