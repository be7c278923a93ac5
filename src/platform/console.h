// The standard streams of a program that may have no console. On Windows the
// game is a window program (no console pops up for a player who
// double-clicks it): it writes to the console it was started from, if any,
// or to whatever its streams were redirected to, with LF line ends as
// everywhere else. Elsewhere both calls do nothing.
#pragma once

// First thing in main.
void open_console_streams();

// Last thing in main, with its exit status, which it returns: where the
// messages reached no one and the program failed, they show in a message box.
int close_console_streams(int status);
