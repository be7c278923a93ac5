// zentharax --submit: a kept game sent to a score server, which re-runs it
// before it believes the score. The request goes through the network helper
// (net/net_client.h); the game's library knows nothing of it.
#pragma once

#include <string>

// Sends the replay of hall-of-fame entry rank under name to server (if
// empty, the one the ZENTHARAX_SERVER environment setting names) and prints
// the server's verdict when it comes, waiting a bounded time. main's exit
// status: 0 verified; 1 rejected, refused or not reached; 2 no server named
// or not an http(s) URL.
int submit_kept_game(int rank, const std::string& name, const std::string& server, const char* program);
