// Bytes packed small (zlib's deflate at its best) and written as text
// (base64), for the start state a game's replay carries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::vector<uint8_t> deflate_bytes(std::span<const uint8_t> bytes);
// The most deflate_bytes makes of size bytes.
size_t packed_size_bound(size_t size);
// Unpacks into exactly size bytes; any other size, or bytes that are not
// deflate's, is an error, said in a few words. Never holds more than size
// bytes, whatever the packed bytes claim.
std::optional<std::string> inflate_bytes(std::span<const uint8_t> packed, size_t size, std::vector<uint8_t>& out);

// Standard base64 with its padding; 4 characters for every 3 bytes.
std::string base64_text(std::span<const uint8_t> bytes);
// Appends the bytes of a base64 text to out; false if it is not one.
bool read_base64(std::string_view text, std::vector<uint8_t>& out);
