// The limit and offset of a listing (a board's page), as every listing of
// the server reads them from a request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "http_message.h"

constexpr int64_t kMaxPageSize = 100;
constexpr int64_t kDefaultPageSize = 10;

// A whole non-negative decimal number, within most.
std::optional<int64_t> parse_count(const std::string& text, int64_t most);

struct ListingBounds {
  int64_t limit = kDefaultPageSize;
  int64_t offset = 0;
  std::string refused;  // why the request's bounds are not taken, if they are not
};
ListingBounds listing_bounds(const HttpRequest& request);
