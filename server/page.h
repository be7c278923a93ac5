// The leaderboard as a plain HTML page: every name escaped, a watch link per
// game (and per game in play) into the browser build the same server serves.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "storage.h"

std::string html_escaped(std::string_view text);

// The Content-Security-Policy the page is sent with: no script, its own
// style only, framed only by this site.
const std::string& leaderboard_policy();

// The site's icon, drawn here: the page links it, and browsers ask for
// /favicon.ico by themselves.
const std::string& favicon_svg();

// A page's beginning, up to its heading of that title.
std::string page_head(const std::string& title);
// A board's entries as a table, each with its replay and (can_watch) a
// watch link.
std::string board_table(const ScorePage& page, bool can_watch);

// The leaderboard page in three parts: its beginning, the same for every
// page; the games in play, as GET /api/live lists them (nothing when there
// are none), each with a watch link (can_watch); and the board's table to
// the page's end, with offset and limit of the page shown for the links to
// the pages around it. The board's part is kept until a verdict comes; the
// games in play are read for every page.
std::string leaderboard_top(bool can_watch);
std::string live_games_section(const nlohmann::json& listing, bool can_watch);
std::string leaderboard_board(const ScorePage& page, int64_t offset, int64_t limit, bool can_watch);
