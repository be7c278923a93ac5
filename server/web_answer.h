// A file of the browser build as the answer to a request: compressed as
// the client accepts (brotli, else gzip), with its validator (an ETag; 304
// when the client holds that file already), kept for a year where the link
// names the file's version (?v=VERSION), else asked again each time.
#pragma once

#include <string_view>

#include "http_message.h"
#include "web_files.h"

HttpResponse web_file_answer(const WebFile& file, const HttpRequest& request);

// Whether an Accept-Encoding value takes the coding ("br", "gzip"): named
// or by "*", and not with q=0.
bool accepts_coding(std::string_view accept_encoding, std::string_view coding);
