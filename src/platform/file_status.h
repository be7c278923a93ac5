// What the system says of a file the game has open.
#pragma once

#include <cstdio>

// Has the open file lost its last name on disk, so that what is written to it
// goes nowhere? false when the system cannot tell.
bool file_is_removed(std::FILE* file);
