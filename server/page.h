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

// offset and limit of the page shown, for the links to the pages around it.
std::string leaderboard_page(const ScorePage& page, int64_t offset, int64_t limit, bool can_watch);
