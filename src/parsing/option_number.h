// A number given to a command-line option, read as every text file of the
// game reads one: the game's, the simulator's and the server's command lines
// share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// text as parse_number reads it (digits only, after a '-' only where low is
// below 0, within [low, high]); else nullopt, and error says so naming the
// option and the value: "OPTION: expected a whole number from LOW to HIGH,
// not 'TEXT'".
std::optional<int64_t> option_number(std::string_view option, std::string_view text, int64_t low, int64_t high,
                                     std::string& error);
