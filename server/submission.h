// What the server checks of a submission itself, before any verifier sees
// it: the player's name and the body's bounds. Nothing here parses the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t kMaxSubmissionBytes = 4 * 1024 * 1024;
constexpr size_t kMaxNameLength = 16;

// The name trimmed of spaces at both ends: 1 to 16 printable ASCII
// characters, else nothing.
std::optional<std::string> checked_name(std::string_view raw);

// Why the body is refused before it is queued (empty if it is not): cut
// short (no final line) or longer than the verifier plays.
std::string body_fault(std::string_view body);

// The body's SHA-256 as 64 lowercase hex digits: the same replay submitted
// twice is one game.
std::string content_hash(std::string_view body);
