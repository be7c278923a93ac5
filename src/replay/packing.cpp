/*
 * Packs bytes with zlib and writes bytes as base64 text, with a checked way back for each. Both
 * readers insist on an exact fit: inflate_bytes returns a reason, or nullopt on success, and
 * read_base64 returns false. Either may leave partial output behind when it fails, so the result
 * has to be looked at before the bytes are used.
 */
#include "replay/packing.h"

#include <zlib.h>

#include <limits>

std::vector<uint8_t> deflate_bytes(std::span<const uint8_t> bytes) {
  // Goes into compress2 as the room available and comes out as the packed length, hence the resize
  // below.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};  // only for want of memory, which the vector above would have thrown for
  }
  packed.resize(size);
  return packed;
}

size_t packed_size_bound(size_t size) { return compressBound(static_cast<uLong>(size)); }

std::optional<std::string> inflate_bytes(std::span<const uint8_t> packed, size_t size, std::vector<uint8_t>& out) {
  if (packed.size() > std::numeric_limits<uInt>::max() || size > std::numeric_limits<uInt>::max()) {
    return std::string("too large");
  }
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::string("zlib cannot start");
  out.assign(size, 0);
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(size);
  // The output stops at size bytes: a stream that would make more ends here.
  int result = inflate(&stream, Z_FINISH);
  size_t unpacked = size - stream.avail_out;
  bool trailing = stream.avail_in > 0;
  inflateEnd(&stream);
  // Z_BUF_ERROR means room or input ran out before the stream's end: a full output is reported as
  // too much data, a part-filled one as cut short.
  if (result == Z_BUF_ERROR && unpacked == size) return "more than " + std::to_string(size) + " bytes";
  if (result == Z_BUF_ERROR) return "cut short: " + std::to_string(unpacked) + " of " + std::to_string(size) + " bytes";
  if (result != Z_STREAM_END) return std::string("not packed by zlib");
  if (unpacked != size) return std::to_string(unpacked) + " bytes, not " + std::to_string(size);
  if (trailing) return std::string("bytes after the packed ones");
  return std::nullopt;
}

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_text(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes fill 24 bits, read off six at a time from the top, with absent bytes as zero.
    // The lone byte 0xff gives 63, 48 and two pads: "/w==".
    uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= bytes[i + 2];
    text += kBase64[group >> 18];
    text += kBase64[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? kBase64[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kBase64[group & 63] : '=';
  }
  return text;
}

// Appends to out without clearing it; empty text succeeds and adds nothing.
bool read_base64(std::string_view text, std::vector<uint8_t>& out) {
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    // Padding counts only at the end of the last group; an '=' anywhere else gets -1 from
    // base64_value and the text is refused.
    int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    uint32_t group = 0;
    for (int k = 0; k < 4 - padding; ++k) {
      int value = base64_value(text[i + static_cast<size_t>(k)]);
      if (value < 0) return false;
      group |= static_cast<uint32_t>(value) << (18 - 6 * k);
    }
    // The bits a padded group leaves over are zero in any text base64 wrote.
    if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) return false;
    // "/w==" makes the group 0xff0000 and yields one byte; "/x==" makes 0xff1000 and has been
    // refused above.
    out.push_back(static_cast<uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<uint8_t>(group));
  }
  return true;
}
