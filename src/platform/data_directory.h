// Where the game keeps the player's files between runs.
#pragma once

#include <string>

// $XDG_DATA_HOME/zentharax if that is an absolute path, else (on Windows
// %APPDATA%/zentharax, else) $HOME/.local/share/zentharax; empty when none
// is known.
std::string data_directory();
