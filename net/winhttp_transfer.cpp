// WinHTTP: part of Windows, TLS included, so the Windows game ships no
// network library of its own.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "transfer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Owns one WinHTTP handle and closes it at scope's end. It may hold null after a failed open,
// which perform tests before going on. Copying is barred because two owners would close the same
// handle twice.
struct InternetHandle {
  HINTERNET handle = nullptr;
  explicit InternetHandle(HINTERNET h) : handle(h) {}
  ~InternetHandle() {
    if (handle) WinHttpCloseHandle(handle);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

// Converts UTF-8 in two calls, the first to measure and the second to fill. The length is passed
// explicitly, so no terminator is counted into the result. Empty text returns early because the
// system call fails on a length of zero.
std::wstring widened(const std::string& text) {
  if (text.empty()) return L"";
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// WinHTTP's errors in the words libcurl uses for the same faults.
std::string failure_of(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "Could not connect to server";
    case ERROR_WINHTTP_TIMEOUT:
      return "Timeout was reached";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "Could not resolve host";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "Connection broken";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "Not an HTTP answer";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "TLS failed (the server's certificate is not trusted)";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return "Not an http or https URL";
    default:
      return "WinHTTP error " + std::to_string(error);
  }
}

// Rounds down to whole milliseconds but gives at least 1, since WinHTTP takes a timeout of 0 to
// mean waiting for ever: 0.4 ms left becomes 1.
long timeout_ms(std::chrono::steady_clock::duration left) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  return static_cast<long>(ms < 1 ? 1 : ms);
}

}  // namespace

// WinHTTP needs no set-up for the process, so this only meets the shared interface.
void start_transfers() {}

namespace {

// Carries out both kinds of request. sink and last_event_id come together or are both null. The
// status goes into the answer only as the last step, so each early return leaves it 0 with the
// failure's text beside it.
TransferAnswer perform(bool post, const std::string& url, const std::string& body, const std::string* last_event_id,
                       StreamSink* sink) {
  TransferAnswer answer;
  // Drops whatever part of the body had come. Callers pass GetLastError() as the argument, so it
  // is read before the handles' destructors run and can change it.
  auto fail = [&answer](DWORD error) {
    answer.status = 0;
    answer.body.clear();
    answer.failure = failure_of(error);
    return answer;
  };
  // Taken before connecting, so time spent on the way to the headers is gone from the body's
  // share: headers after 20 s leave 40 s for the body.
  Clock::time_point deadline = Clock::now() + kRequestBound;
  std::wstring wide_url = widened(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 beside a null pointer asks for a pointer into wide_url instead of a copy, so
  // wide_url must outlive parts.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url.c_str(), static_cast<DWORD>(wide_url.size()), 0, &parts)) return fail(GetLastError());
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return fail(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  // The three handles are declared parent first, so they are destroyed in the opposite order:
  // request, connection, session.
  InternetHandle session(WinHttpOpen(widened(user_agent()).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.handle) return fail(GetLastError());
  int connect_ms = static_cast<int>(std::chrono::milliseconds(kConnectBound).count());
  int request_ms = static_cast<int>(std::chrono::milliseconds(kRequestBound).count());
  // In order: resolving, connecting, sending, receiving, so 10,000 ms for each of the first two
  // and 60,000 ms for each of the others. Set on the session before the connection and request are
  // made, as they inherit it. The body's loops below replace the receive timeout.
  WinHttpSetTimeouts(session.handle, connect_ms, connect_ms, request_ms, request_ms);
  InternetHandle connection(WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
  if (!connection.handle) return fail(GetLastError());
  DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  InternetHandle request(WinHttpOpenRequest(connection.handle, post ? L"POST" : L"GET", path.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
  if (!request.handle) return fail(GetLastError());
  // Set before sending. A 3xx reply then comes back with its own status, like any other answer.
  DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(request.handle, WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);

  std::wstring stream_headers;
  // last_event_id is null for a plain transfer, so it is read only under this test.
  if (sink) {
    stream_headers = L"Accept: text/event-stream\r\n";
    if (!last_event_id->empty()) stream_headers += L"Last-Event-ID: " + widened(*last_event_id) + L"\r\n";
  }
  // For a stream this points into stream_headers, which must stay unchanged until the request is
  // sent.
  const wchar_t* headers = post   ? L"Content-Type: text/plain\r\n"
                           : sink ? stream_headers.c_str()
                                  : WINHTTP_NO_ADDITIONAL_HEADERS;
  auto length = static_cast<DWORD>(post ? body.size() : 0);
  void* data = post ? const_cast<char*>(body.data()) : WINHTTP_NO_REQUEST_DATA;
  // The -1 lets WinHTTP measure the headers up to their terminator. length is given twice, as the
  // bytes handed over now and as the total, because the whole body goes with this call.
  if (!WinHttpSendRequest(request.handle, headers, static_cast<DWORD>(-1L), data, length, length, 0))
    return fail(GetLastError());
  if (!WinHttpReceiveResponse(request.handle, nullptr)) return fail(GetLastError());

  DWORD header_bytes = 0;
  // With no buffer this call fails by design and leaves the needed size in header_bytes, hence the
  // ignored result. The size is in bytes and the bound in characters: 131,072 bytes are 65,536
  // characters, which still pass.
  WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &header_bytes, WINHTTP_NO_HEADER_INDEX);
  if (header_bytes / sizeof(wchar_t) > kMaxHeaderBytes) {
    answer.failure = "the server's headers are too long";
    return answer;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return fail(GetLastError());
  // Room for 63 characters and a terminator. A longer value makes the query fail just as a missing
  // header does, and retry_after stays -1.
  wchar_t retry[64];
  DWORD retry_size = sizeof retry;
  if (WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_RETRY_AFTER, WINHTTP_HEADER_NAME_BY_INDEX, retry, &retry_size,
                          WINHTTP_NO_HEADER_INDEX)) {
    std::string value;
    // On success the size is in bytes without the terminator, so "120" reports 6 and takes three
    // turns. Characters beyond ASCII become '?', which keeps them from being cut down to some
    // digit.
    for (DWORD i = 0; i < retry_size / sizeof(wchar_t); ++i)
      value += retry[i] < 128 ? static_cast<char>(retry[i]) : '?';
    answer.retry_after = retry_after_seconds(value);
  }

  // The body, within the bound on its size and the request's deadline: each
  // read may take only what is left of it. Where the server gave its length
  // no byte past it is taken (Wine's WinHTTP hands out what came after,
  // such as the next answer of a server that answered before reading all
  // of the request).
  DWORD declared = 0;
  DWORD declared_size = sizeof declared;
  // The query fails when the reply names no length, as with a chunked one; the body is then read
  // until a read brings nothing.
  bool has_length =
      WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &declared, &declared_size, WINHTTP_NO_HEADER_INDEX) != FALSE;
  char buffer[1 << 14];
  // Only a 200 reaches the sink. Other statuses fall through to the bounded read below, so an
  // error's text lands in answer.body.
  if (sink && status == 200) {
    // A stream: no deadline but idleness, each read handed on as it comes,
    // the game's cancel seen between reads (the server's comments come at
    // least every 15 s).
    DWORD idle_ms = static_cast<DWORD>(std::chrono::milliseconds(kStreamIdleBound).count());
    // Once is enough: the timeout applies to each wait afresh, so every arrival starts the 45 s
    // again.
    WinHttpSetOption(request.handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &idle_ms, sizeof idle_ms);
    for (;;) {
      if (sink->cancelled()) {
        answer.failure = sink->failure();
        return answer;
      }
      // What has come, without waiting for a buffer's worth: a read asks
      // for no more than is there, or it waits for more that may not come.
      DWORD available = 0;
      // Waits until something has come; success with 0 bytes means the server has ended the
      // stream.
      if (!WinHttpQueryDataAvailable(request.handle, &available)) return fail(GetLastError());
      if (available == 0) break;
      DWORD got = 0;
      // With 20,000 bytes there, this turn reads 16,384 and a later one can take the other 3,616.
      if (!WinHttpReadData(request.handle, buffer, std::min<DWORD>(available, sizeof buffer), &got))
        return fail(GetLastError());
      if (got == 0) break;
      if (!sink->take(std::string_view(buffer, got))) {
        answer.failure = sink->failure();
        return answer;
      }
    }
    answer.status = static_cast<long>(status);
    return answer;
  }
  // A declared length of 0 skips the loop, leaving an empty body with the status set.
  while (!has_length || answer.body.size() < declared) {
    // Worked out anew each turn, so a server sending a byte at a time cannot stretch the request:
    // the receive timeout shrinks with what is left.
    Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return fail(ERROR_WINHTTP_TIMEOUT);
    DWORD left_ms = static_cast<DWORD>(timeout_ms(left));
    WinHttpSetOption(request.handle, WINHTTP_OPTION_RECEIVE_TIMEOUT, &left_ms, sizeof left_ms);
    DWORD asked = sizeof buffer;
    // The loop's condition keeps the body shorter than declared, so the subtraction cannot wrap.
    // For 20,000 declared bytes a full first read leaves 3,616 to ask for.
    if (has_length) asked = std::min<DWORD>(asked, declared - static_cast<DWORD>(answer.body.size()));
    DWORD got = 0;
    if (!WinHttpReadData(request.handle, buffer, asked, &got)) return fail(GetLastError());
    if (got == 0) break;
    if (!take_body(answer, std::string_view(buffer, got))) {
      // A body cut at the bound is not handed on, and the status stays 0.
      answer.body.clear();
      answer.failure = body_too_long();
      return answer;
    }
  }
  answer.status = static_cast<long>(status);
  return answer;
}

}  // namespace

TransferAnswer transfer(bool post, const std::string& url, const std::string& body) {
  return perform(post, url, body, nullptr, nullptr);
}

TransferAnswer stream_transfer(const std::string& url, const std::string& last_event_id, StreamSink& sink) {
  return perform(false, url, "", &last_event_id, &sink);
}
