// The event-stream reader: each way a server may write its lines and events,
// read the same whole, in two pieces cut anywhere, and byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/sse_events.h"

namespace {

// Runs event-stream texts through SseParser and compares the events and the error it leaves.
// read_in_pieces cuts the text at chosen offsets and gathers both results in a Read; shown
// flattens the events into one string, so a whole sequence is compared at once. The first test
// repeats every text under many cuts, because the parser must carry unfinished lines and events
// from one add to the next. The second goes past each size limit and then stays within them.
struct Read {
  std::vector<SseEvent> events;
  std::string error;
};

// Cuts are end offsets in rising order, and the text's size is added as the last one. With 10
// bytes, {3} gives bytes 0 to 2, then 3 to 9; no cuts give one piece.
Read read_in_pieces(const std::string& bytes, const std::vector<size_t>& cuts) {
  SseParser parser;
  Read read;
  size_t at = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(bytes.size());
  for (size_t end : ends) {
    // A false return ends the feeding, so later pieces are not offered, while events already
    // delivered stay in the result.
    if (!parser.add(std::string_view(bytes).substr(at, end - at),
                    [&](SseEvent&& e) { read.events.push_back(std::move(e)); })) {
      break;
    }
    at = end;
  }
  read.error = parser.error();
  return read;
}

std::string shown(const std::vector<SseEvent>& events) {
  std::string text;
  for (const SseEvent& e : events) text += "[" + e.id + "|" + e.type + "|" + e.data + "]";
  return text;
}

TEST(SseEvents, EachWayOfWritingReadsTheSameInAnyPieces) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string events;  // as shown() writes them
  };
  // The expected strings fix these rules: an id carries over to later events until another id line
  // replaces or clears it, but a type lasts for one event and falls back to "message". A blank
  // line without data delivers nothing and forgets the type. Only one space after the colon is
  // dropped, so "data:  three" keeps one.
  const Case cases[] = {
      {"lf", "id: 0\ndata: zentharax-replay 4\n\nid: 1\ndata: start eNrs\n\n",
       "[0|message|zentharax-replay 4][1|message|start eNrs]"},
      {"crlf", "id: 0\r\ndata: a b\r\n\r\nid: 1\r\ndata: c\r\n\r\n", "[0|message|a b][1|message|c]"},
      {"cr", "id: 7\rdata: x\r\rdata: y\r\r", "[7|message|x][7|message|y]"},
      {"crlf between data lines", "data: a\r\ndata: b\r\n\r\n", "[|message|a\nb]"},
      {"mixed ends", "data: a\r\n\ndata: b\r\rdata: c\n\r\n", "[|message|a][|message|b][|message|c]"},
      {"comments", ":\n\n: keep-alive\n\nid: 3\n:between\ndata: z\n\n:\n\n", "[3|message|z]"},
      {"multi-line data", "data: one\ndata:two\ndata:  three\n\n", "[|message|one\ntwo\n three]"},
      {"id without data", "id: 5\n\ndata: next\n\n", "[5|message|next]"},
      {"empty id clears it", "id: 5\ndata: a\n\nid\ndata: b\n\n", "[5|message|a][|message|b]"},
      {"an event type", "event: end\ndata: {\"reason\": \"finished\", \"game\": 3}\n\ndata: after\n\n",
       "[|end|{\"reason\": \"finished\", \"game\": 3}][|message|after]"},
      {"event without data", "event: end\n\ndata: d\n\n", "[|message|d]"},
      {"empty data", "data\n\ndata:\n\n", "[|message|][|message|]"},
      {"unknown fields passed over", "retry: 100\nfoo: bar\nid: 2\ndata: q\n\n", "[2|message|q]"},
      {"no space after colon", "id:9\ndata:w\n\n", "[9|message|w]"},
      {"colon in value", "data: a: b\n\n", "[|message|a: b]"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "data: m\n\n",
       "[|message|m]"},
      {"unended event dropped", "data: a\n\ndata: b\n", "[|message|a]"},
      {"several in one write", "id: 0\ndata: a\n\nid: 1\ndata: b\n\nid: 2\ndata: c\n\n",
       "[0|message|a][1|message|b][2|message|c]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read whole = read_in_pieces(c.bytes, {});
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(shown(whole.events), c.events);
    // Both ends are included, which makes one piece empty. Some cuts fall between \r and \n, where
    // the pair must still count as one line end.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Read two = read_in_pieces(c.bytes, {cut});
      EXPECT_EQ(shown(two.events), c.events) << "cut at " << cut;
    }
    std::vector<size_t> every;
    for (size_t i = 1; i < c.bytes.size(); ++i) every.push_back(i);
    EXPECT_EQ(shown(read_in_pieces(c.bytes, every).events), c.events) << "byte by byte";
  }
}

TEST(SseEvents, ALineOrAnEventOverItsBoundEndsTheStream) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const std::string long_data(kMaxEventDataBytes, 'x');
  const std::string long_name(kMaxEventNameBytes + 1, 'n');
  // Each text passes one limit. The comment line is one byte too long because of its colon, so
  // ignored lines are bounded too. The two data lines fit the line limit, but their 80000 bytes
  // together exceed what an event may hold.
  const Case cases[] = {
      {"a line", std::string(kMaxSseLineBytes + 1, 'a'), "an event stream's line is longer than 65600 bytes"},
      {"a comment", ":" + std::string(kMaxSseLineBytes, 'c') + "\n",
       "an event stream's line is longer than 65600 bytes"},
      {"an event's data", "data: " + long_data.substr(0, 40000) + "\ndata: " + long_data.substr(0, 40000) + "\n\n",
       "an event's data is longer than 65536 bytes"},
      {"an id", "id: " + long_name + "\n", "an event's id is longer than 256 bytes"},
      {"a type", "event: " + long_name + "\n", "an event's event is longer than 256 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The good event at the end must not come through once a limit is passed. Cutting the text in
    // half spreads the oversized input over two calls, so the parser has to count across them.
    Read read = read_in_pieces(c.bytes + "data: after\n\n", {c.bytes.size() / 2});
    EXPECT_EQ(read.error, c.error);
    EXPECT_TRUE(read.events.empty()) << shown(read.events);
  }
  // At the bounds themselves, all is read.
  Read at_bounds = read_in_pieces(
      "id: " + std::string(kMaxEventNameBytes, 'i') + "\ndata: " + long_data.substr(0, kMaxEventDataBytes - 1) + "\n\n",
      {});
  // The id has exactly kMaxEventNameBytes characters and the data one fewer than
  // kMaxEventDataBytes. With its "data: " prefix that line is 65541 bytes, within the line limit
  // of 65600.
  EXPECT_EQ(at_bounds.error, "");
  ASSERT_EQ(at_bounds.events.size(), 1u);
  EXPECT_EQ(at_bounds.events[0].data.size(), kMaxEventDataBytes - 1);
}

}  // namespace
