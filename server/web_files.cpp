#include "web_files.h"

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// The kinds of file a browser build is made of; nothing else in the
// directory (a build tree's own files: CMakeCache.txt,
// compile_commands.json) is served.
const std::map<std::string, std::string>& types() {
  static const std::map<std::string, std::string> kTypes = {{".html", "text/html; charset=utf-8"},
                                                            {".js", "text/javascript"},
                                                            {".mjs", "text/javascript"},
                                                            {".wasm", "application/wasm"},
                                                            {".css", "text/css"},
                                                            {".webmanifest", "application/manifest+json"},
                                                            {".png", "image/png"},
                                                            {".ico", "image/x-icon"},
                                                            {".svg", "image/svg+xml"},
                                                            {".data", "application/octet-stream"}};
  return kTypes;
}

// The page names the board of the server that serves it, at this server's
// root; a static host serves the tag empty, and the page there asks none.
std::string with_board_named(std::string page) {
  const std::string empty = R"(<meta name="zentharax-board" content="">)";
  auto at = page.find(empty);
  if (at != std::string::npos) page.replace(at, empty.size(), R"(<meta name="zentharax-board" content="/">)");
  return page;
}

// Worth sending compressed: at most nine tenths of the body.
std::shared_ptr<const std::string> if_smaller(const std::string& body, std::string compressed) {
  if (compressed.empty() || compressed.size() * 10 > body.size() * 9) return nullptr;
  return std::make_shared<const std::string>(std::move(compressed));
}

std::string gzipped(const std::string& body) {
  z_stream z{};
  // 31: deflate in gzip's wrapping.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&z, body.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(
      const_cast<char*>(body.data()));  // NOLINT(cppcoreguidelines-pro-type-const-cast): zlib's input is never written
  z.avail_in = static_cast<uInt>(body.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : "";
}

std::string brotli_compressed(const std::string& body) {
  size_t size = BrotliEncoderMaxCompressedSize(body.size());
  if (size == 0) return "";
  std::string out(size, '\0');
  // Quality 9 of 11: nearly the smallest, in a fraction of the time at start-up.
  if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                             reinterpret_cast<const uint8_t*>(body.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return "";
  }
  out.resize(size);
  return out;
}

std::string digest_of(const std::string& body) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(body.data(), body.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* const kHex = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < 10; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace

WebFiles::WebFiles(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    auto type = types().find(entry.path().extension().string());
    if (!entry.is_regular_file() || type == types().end()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    if (!in) throw std::runtime_error(entry.path().string() + ": cannot be read");
    std::string name = entry.path().filename().string();
    std::string content = name == "index.html" ? with_board_named(body.str()) : body.str();
    WebFile& file = files_[name];
    file.content_type = type->second;
    // Pictures are compressed already.
    if (!file.content_type.starts_with("image/png")) {
      file.gzip = if_smaller(content, gzipped(content));
      file.brotli = if_smaller(content, brotli_compressed(content));
    }
    file.version = digest_of(content);
    file.body = std::make_shared<const std::string>(std::move(content));
  }
  if (error) throw std::runtime_error(dir + ": cannot be read: " + error.message());
}

const WebFile* WebFiles::find(const std::string& name) const {
  auto it = files_.find(name.empty() ? "index.html" : name);
  // The result points into files_, so it must not outlive this object; an unknown name gives null.
  return it == files_.end() ? nullptr : &it->second;
}
