// A board's page as the API gives it: {"entries": [...], "total": N}, the
// main board's and every day's alike.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "storage.h"

nlohmann::json board_json(const ScorePage& page);
// As JSON text; bytes that are not UTF-8 (a name, a reason quoting a body)
// are sent replaced.
std::string json_text(const nlohmann::json& value);
