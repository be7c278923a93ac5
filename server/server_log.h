// Lines for the operator on standard error, which journald keeps: each in
// one write, so the lines of threads side by side never mix.
#pragma once

#include <string>
#include <string_view>

#include <unistd.h>

// Text from outside as a line may show it: control characters, bytes
// beyond ASCII, quotes and backslashes as \xNN.
std::string printable(std::string_view text);

// The line with its newline added; fd -1 writes nothing.
void log_line(std::string line, int fd = STDERR_FILENO);
