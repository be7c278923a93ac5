// The leaderboard as a plain HTML page: every name escaped, a watch link per
// game into the browser build the same server serves.
#pragma once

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

// offset and limit of the page shown, for the links to the pages around it.
std::string leaderboard_page(const ScorePage& page, int64_t offset, int64_t limit, bool can_watch);
