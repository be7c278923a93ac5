/*
 * Turns frames into bytes and back, with one table, kShapes, fixing each kind's name, count of
 * numbers and part bounds for both directions. frame_bytes writes a text header that gives the
 * lengths, then the raw parts. FrameReader gathers bytes in pending_ and removes them only as a
 * whole frame, so a partial one is looked at again on the next call. The first error stays set and
 * ends the reading.
 */
#include "net/net_frames.h"

#include <array>

#include "parsing/line_reader.h"

namespace {

struct KindShape {
  FrameKind kind;
  std::string_view name;
  size_t numbers;
  std::array<size_t, 3> part_bounds;  // one per part; the rest 0
  size_t parts;
};

constexpr std::array<KindShape, 7> kShapes{{
    {FrameKind::get, "get", 0, {kMaxUrlBytes, 0, 0}, 1},
    {FrameKind::post, "post", 0, {kMaxUrlBytes, kMaxRequestBodyBytes, 0}, 2},
    {FrameKind::reply, "reply", 2, {kMaxAnswerBytes, 0, 0}, 1},
    {FrameKind::failed, "failed", 0, {kMaxReasonBytes, 0, 0}, 1},
    {FrameKind::stream, "stream", 0, {kMaxUrlBytes, kMaxEventNameBytes, 0}, 2},
    {FrameKind::event, "event", 0, {kMaxEventNameBytes, kMaxEventNameBytes, kMaxEventDataBytes}, 3},
    {FrameKind::cancel, "cancel", 0, {0, 0, 0}, 0},
}};

// A header line is a kind, an id and a few numbers: far below this.
constexpr size_t kMaxHeaderBytes = 200;

const KindShape& shape_of(FrameKind kind) {
  for (const KindShape& shape : kShapes)
    if (shape.kind == kind) return shape;
  return kShapes[0];
}

}  // namespace

// A reply with id 3, numbers 200 and -1 and body "ok" becomes "reply 3 200 -1 2", a line end and
// "ok". A number the frame lacks is written as 0 and a missing part as length 0, so the header has
// the field count that next() checks.
std::string frame_bytes(const Frame& frame) {
  const KindShape& shape = shape_of(frame.kind);
  std::string out(shape.name);
  out += ' ' + std::to_string(frame.id);
  for (size_t i = 0; i < shape.numbers; ++i)
    out += ' ' + std::to_string(i < frame.numbers.size() ? frame.numbers[i] : 0);
  for (size_t i = 0; i < shape.parts; ++i) {
    // The same bound limits the length here and the bytes appended below. If they differed, the
    // reader would look for the next header in the wrong place.
    size_t length = i < frame.parts.size() ? std::min(frame.parts[i].size(), shape.part_bounds[i]) : 0;
    out += ' ' + std::to_string(length);
  }
  out += '\n';
  for (size_t i = 0; i < shape.parts && i < frame.parts.size(); ++i)
    out.append(frame.parts[i], 0, shape.part_bounds[i]);
  return out;
}

std::optional<Frame> FrameReader::next() {
  if (!error_.empty()) return std::nullopt;
  size_t end = pending_.find('\n');
  if (end == std::string::npos) {
    // Checked before a line end has come, or pending_ would grow for as long as none did.
    if (pending_.size() > kMaxHeaderBytes) error_ = "a frame's header line is too long";
    return std::nullopt;
  }
  if (end > kMaxHeaderBytes) {
    error_ = "a frame's header line is too long";
    return std::nullopt;
  }
  // header and fields are views into pending_, good only until the erase at the end.
  std::string_view header(pending_.data(), end);
  std::vector<std::string_view> fields = split_fields(header);
  const KindShape* shape = nullptr;
  for (const KindShape& s : kShapes)
    if (!fields.empty() && fields[0] == s.name) shape = &s;
  if (!shape) {
    error_ = "a frame of no known kind: " + quote(header);
    return std::nullopt;
  }
  if (fields.size() != 2 + shape->numbers + shape->parts) {
    error_ = "a '" + std::string(shape->name) + "' frame with " + std::to_string(fields.size()) + " fields";
    return std::nullopt;
  }
  Frame frame;
  frame.kind = shape->kind;
  auto id = parse_number(fields[1], 0, UINT32_MAX);
  if (!id) {
    error_ = "a frame's id is not a number: " + quote(fields[1]);
    return std::nullopt;
  }
  frame.id = static_cast<uint32_t>(*id);
  for (size_t i = 0; i < shape->numbers; ++i) {
    auto number = parse_number(fields[2 + i], -1, INT32_MAX);
    if (!number) {
      error_ = "a frame's number is not one: " + quote(fields[2 + i]);
      return std::nullopt;
    }
    frame.numbers.push_back(*number);
  }
  size_t total = 0;
  std::vector<size_t> lengths;
  for (size_t i = 0; i < shape->parts; ++i) {
    auto length = parse_number(fields[2 + shape->numbers + i], 0, static_cast<int64_t>(shape->part_bounds[i]));
    if (!length) {
      error_ = "a frame's part is over its bound or not a length: " + quote(fields[2 + shape->numbers + i]);
      return std::nullopt;
    }
    lengths.push_back(static_cast<size_t>(*length));
    total += static_cast<size_t>(*length);
  }
  // Nothing has been consumed yet. For "reply 3 200 -1 2" and "ok" the line end is at 16 and the
  // frame takes 19 bytes; with 18 there, 1 is less than 2, and a later call parses the header
  // afresh.
  if (pending_.size() - end - 1 < total) return std::nullopt;  // the rest is on its way
  size_t at = end + 1;
  for (size_t length : lengths) {
    frame.parts.emplace_back(pending_, at, length);
    at += length;
  }
  pending_.erase(0, at);
  return frame;
}
