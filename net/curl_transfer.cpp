#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "transfer.h"

namespace {

struct Progress {
  TransferAnswer answer;
  size_t header_bytes = 0;
  bool too_long = false;
  bool headers_too_long = false;
};

size_t take_body_piece(char* data, size_t size, size_t count, void* progress) {
  auto* p = static_cast<Progress*>(progress);
  if (take_body(p->answer, std::string_view(data, size * count))) return size * count;
  p->too_long = true;
  return 0;  // ends the transfer
}

size_t take_header(char* data, size_t size, size_t count, void* progress) {
  auto* p = static_cast<Progress*>(progress);
  p->header_bytes += size * count;
  if (p->header_bytes > kMaxHeaderBytes) {
    p->headers_too_long = true;
    return 0;
  }
  std::string_view line(data, size * count);
  constexpr std::string_view kRetryAfter = "retry-after:";
  if (line.size() > kRetryAfter.size() &&
      std::equal(kRetryAfter.begin(), kRetryAfter.end(), line.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    p->answer.retry_after = retry_after_seconds(line.substr(kRetryAfter.size()));
  return size * count;
}

}  // namespace

void start_transfers() { curl_global_init(CURL_GLOBAL_DEFAULT); }

TransferAnswer transfer(bool post, const std::string& url, const std::string& body) {
  Progress progress;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    progress.answer.failure = "libcurl could not start a request";
    return progress.answer;
  }
  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = "";
  std::string agent = user_agent();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectBound.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(kRequestBound.count()));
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
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  CURLcode done = curl_easy_perform(c);
  if (progress.too_long || progress.headers_too_long) {
    progress.answer.body.clear();
    progress.answer.failure = progress.too_long ? body_too_long() : "the server's headers are too long";
    return progress.answer;
  }
  if (done != CURLE_OK) {
    progress.answer.body.clear();
    progress.answer.failure = error[0] ? error : curl_easy_strerror(done);
    return progress.answer;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &progress.answer.status);
  return progress.answer;
}
