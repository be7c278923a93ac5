/*
 * Picks the stored form of a file that suits the request, brotli before gzip before plain, and
 * builds an ETag from the file's version and that choice. The choice has to come first, since
 * If-None-Match is compared with the tag of the chosen form to decide between a 304 and the body.
 * Both header parsers walk a comma-separated list by shortening a view, without copying.
 */
#include "web_answer.h"

#include <strings.h>

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool same_word(std::string_view a, std::string_view b) {
  // The sizes are compared first because strncasecmp is bounded by a's length alone: "gz" would
  // otherwise match "gzip".
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Whether an If-None-Match value names etag (weak or strong), or is "*".
bool holds(std::string_view if_none_match, std::string_view etag) {
  while (!if_none_match.empty()) {
    size_t comma = if_none_match.find(',');
    std::string_view tag = trimmed(if_none_match.substr(0, comma));
    if_none_match = comma == std::string_view::npos ? std::string_view() : if_none_match.substr(comma + 1);
    // W/"abc-br" thus matches "abc-br", while "abc-gzip" does not.
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    if (tag == etag || tag == "*") return true;
  }
  return false;
}

}  // namespace

bool accepts_coding(std::string_view accept_encoding, std::string_view coding) {
  bool taken = false;
  while (!accept_encoding.empty()) {
    size_t comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    size_t semicolon = item.find(';');
    std::string_view name = trimmed(item.substr(0, semicolon));
    bool refused = false;
    if (semicolon != std::string_view::npos) {
      std::string_view q = trimmed(item.substr(semicolon + 1));
      // q=0, q=0.0, q=0.000: not at all.
      if (q.starts_with("q=") || q.starts_with("Q="))
        refused = q.substr(2).find_first_not_of("0.") == std::string_view::npos;
    }
    // The coding's own item outranks "*".
    if (same_word(name, coding)) return !refused;
    // Only a fallback, so the search goes on: for gzip, "*, gzip;q=0" ends in a refusal, and "br,
    // *" in acceptance.
    if (name == "*") taken = !refused;
  }
  return taken;
}

HttpResponse web_file_answer(const WebFile& file, const HttpRequest& request) {
  std::string_view accept = request.header("Accept-Encoding");
  const char* coding = nullptr;
  std::shared_ptr<const std::string> body = file.body;
  if (file.brotli && accepts_coding(accept, "br")) {
    coding = "br";
    body = file.brotli;
  } else if (file.gzip && accepts_coding(accept, "gzip")) {
    coding = "gzip";
    body = file.gzip;
  }
  // Each coding is a representation of its own, with its own validator.
  std::string etag = "\"" + file.version + (coding ? std::string("-") + coding : "") + "\"";
  // A link naming another version gets the current file with no-cache, so its content isn't pinned
  // for a year under the wrong version.
  bool versioned = request.param("v") == std::optional<std::string_view>(file.version);
  bool held = holds(request.header("If-None-Match"), etag);
  HttpResponse answer = held ? HttpResponse(304, "", "") : HttpResponse(200, file.content_type, body);
  if (coding && !held) answer.set("Content-Encoding", coding);
  // Set even when the plain body is sent: a shared cache must not give one client's form to
  // another that accepts different codings.
  if (file.gzip || file.brotli) answer.set("Vary", "Accept-Encoding");
  answer.set("ETag", etag);
  answer.set("Cache-Control", versioned ? "public, max-age=31536000, immutable" : "no-cache");
  return answer;
}
