/*
 * Makes one blocking HTTP request per call through libcurl, either a one-off GET or POST or a
 * long-lived event stream. Both kinds go through perform, which hands libcurl a Progress; the
 * callbacks collect the answer there and note why they stopped a transfer. A sink marks a stream
 * and changes its headers, its time limits and where a 200 body goes. start_transfers has to run
 * before requests start on several threads.
 */
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "transfer.h"

namespace {

// Lives on perform's stack for one request. The callbacks run inside curl_easy_perform on the same
// thread, so it needs no lock.
struct Progress {
  TransferAnswer answer;
  size_t header_bytes = 0;
  bool too_long = false;
  bool headers_too_long = false;
  CURL* curl = nullptr;
  StreamSink* sink = nullptr;  // a stream's, for the body of a 200 answer
  bool refused = false;        // the sink ended the stream
};

// Returning a count other than the one given makes libcurl abort the transfer. The flag set
// beforehand tells perform the real reason.
size_t take_body_piece(char* data, size_t size, size_t count, void* progress) {
  auto* p = static_cast<Progress*>(progress);
  std::string_view piece(data, size * count);
  long status = 0;
  if (p->sink) curl_easy_getinfo(p->curl, CURLINFO_RESPONSE_CODE, &status);
  if (p->sink && status == 200) {
    if (p->sink->take(piece)) return piece.size();
    p->refused = true;
    return 0;
  }
  // A stream answered with a status other than 200 also lands here, so its error page is kept as
  // an ordinary bounded body and not parsed as events.
  if (take_body(p->answer, piece)) return piece.size();
  p->too_long = true;
  return 0;  // ends the transfer
}

// Called at least once a second while a stream is open, also while idle.
int check_cancelled(void* progress, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* p = static_cast<Progress*>(progress);
  if (!p->sink->cancelled()) return 0;
  p->refused = true;
  return 1;
}

// libcurl calls this once per header line, so the size limit applies to the running total.
size_t take_header(char* data, size_t size, size_t count, void* progress) {
  auto* p = static_cast<Progress*>(progress);
  p->header_bytes += size * count;
  if (p->header_bytes > kMaxHeaderBytes) {
    p->headers_too_long = true;
    return 0;
  }
  std::string_view line(data, size * count);
  constexpr std::string_view kRetryAfter = "retry-after:";
  // The size test keeps std::equal from reading past a short line. "Retry-After: 120" matches
  // whatever its case, and " 120" with the line ending goes on to be parsed.
  if (line.size() > kRetryAfter.size() &&
      std::equal(kRetryAfter.begin(), kRetryAfter.end(), line.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    p->answer.retry_after = retry_after_seconds(line.substr(kRetryAfter.size()));
  return size * count;
}

}  // namespace

void start_transfers() { curl_global_init(CURL_GLOBAL_DEFAULT); }

namespace {

TransferAnswer perform(bool post, const std::string& url, const std::string& body, const std::string* last_event_id,
                       StreamSink* sink) {
  Progress progress;
  progress.sink = sink;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    progress.answer.failure = "libcurl could not start a request";
    return progress.answer;
  }
  CURL* c = curl.get();
  progress.curl = c;
  char error[CURL_ERROR_SIZE] = "";
  std::string agent = user_agent();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for timeouts, which is unsafe with requests on several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectBound.count()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, take_body_piece);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &progress);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, take_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &progress);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  if (post) {
    headers.reset(curl_slist_append(nullptr, "Content-Type: text/plain"));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps this pointer without copying, so body must outlive the transfer; the explicit
    // size lets it hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  if (sink) {
    // Open as long as the server sends; idle past the bound, it is gone.
    headers.reset(curl_slist_append(nullptr, "Accept: text/event-stream"));
    // release() hands over the list before reset() takes back the same head; otherwise reset()
    // would free the list just extended.
    if (!last_event_id->empty())
      headers.reset(curl_slist_append(headers.release(), ("Last-Event-ID: " + *last_event_id).c_str()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStreamIdleBound.count()));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, check_cancelled);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
  } else {
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(kRequestBound.count()));
  }
  CURLcode done = curl_easy_perform(c);
  // Checked before the curl code, which would only report a generic write or callback abort.
  if (progress.too_long || progress.headers_too_long || progress.refused) {
    progress.answer.body.clear();
    progress.answer.failure = progress.refused    ? sink->failure()
                              : progress.too_long ? body_too_long()
                                                  : "the server's headers are too long";
    return progress.answer;
  }
  if (done != CURLE_OK) {
    progress.answer.body.clear();
    progress.answer.failure = error[0] ? error : curl_easy_strerror(done);
    return progress.answer;
  }
  // Set only on success; net/main.cpp tells a reply from a failure by a nonzero status.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &progress.answer.status);
  return progress.answer;
}

}  // namespace

TransferAnswer transfer(bool post, const std::string& url, const std::string& body) {
  return perform(post, url, body, nullptr, nullptr);
}

TransferAnswer stream_transfer(const std::string& url, const std::string& last_event_id, StreamSink& sink) {
  return perform(false, url, "", &last_event_id, &sink);
}
