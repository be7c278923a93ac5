// The date and time on the player's clock.
#pragma once

#include <string>

// Now, in local time, as the hall of fame writes it: YYYY-MM-DDTHH:MM:SS.
std::string local_date_now();
