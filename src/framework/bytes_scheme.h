#pragma once
// The bytes path on the page's own origin: app://localhost/bytes?p=&r= (native/bytes_answer.h).
#include <webkit2/webkit2.h>

#include <string>

#include "native/bytes_answer.h"

namespace glyphary {

// True for the path a relative "bytes?..." resolves to from the page or from a script beside the
// assets: "/bytes" or "/web/bytes".
bool is_bytes_path(const std::string& path);

// Main thread. Hands the query to `handler`, which reads off this thread; the request is finished
// back on the main thread, kept alive until then. Only the page's own origin may read the answer.
void serve_bytes_request(WebKitURISchemeRequest* request, const BytesHandler& handler);

}  // namespace glyphary
