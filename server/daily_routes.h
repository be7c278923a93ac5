// The daily challenge's part of the API and pages: each day's seed and
// times, its board as JSON and as a page.
#pragma once

#include "daily_calendar.h"
#include "http_router.h"
#include "storage.h"

// GET /api/daily, /api/daily/DAY, /api/daily/DAY/scores, /daily, /daily/DAY.
// A day that has not opened is no day yet (404): its seed is not told.
void install_daily_routes(HttpRouter& router, DailyCalendar& daily, Storage& storage, bool can_watch);
