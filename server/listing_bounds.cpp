/*
 * Reads a listing's limit and offset from a request: an absent one keeps its default, and the
 * first bad one ends the reading with a reason in refused, to be looked at before the numbers are
 * used.
 */
#include "listing_bounds.h"

#include <charconv>

namespace {

constexpr int64_t kMaxOffset = int64_t{1} << 40;

}  // namespace

std::optional<int64_t> parse_count(const std::string& text, int64_t most) {
  int64_t v = 0;
  if (text.empty() || text.size() > 18) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use: "12x" gives 12, and only the end check
  // refuses it.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > most) return std::nullopt;
  return v;
}

ListingBounds listing_bounds(const HttpRequest& request) {
  ListingBounds b;
  if (std::optional<std::string_view> text = request.param("limit")) {
    std::optional<int64_t> v = parse_count(std::string(*text), kMaxPageSize);
    if (!v || *v == 0) {
      b.refused = "limit must be 1 to " + std::to_string(kMaxPageSize);
      return b;
    }
    b.limit = *v;
  }
  if (std::optional<std::string_view> text = request.param("offset")) {
    std::optional<int64_t> v = parse_count(std::string(*text), kMaxOffset);
    if (!v) {
      b.refused = "offset must be a whole number from 0";
      return b;
    }
    b.offset = *v;
  }
  return b;
}
