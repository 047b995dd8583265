#pragma once
// What every path of the page's schemes shares: reading a request's query, finishing it with a
// body, a status and headers, and finishing it from another thread.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace glyphary {

using SchemeHeaders = std::vector<std::pair<const char*, std::string>>;

// The request's query: what follows "?" up to any "#", still percent-encoded; empty when none.
std::string scheme_query(WebKitURISchemeRequest* request);

// Main thread. Finishes `request` with `body` (`length` bytes, or -1 when unknown; a reference is
// taken), `status` (200 or an error status), the content type and further response headers.
void finish_scheme_request(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, int status,
                           const char* type, const SchemeHeaders& headers = {});
// Main thread. The same with a body held in memory.
void finish_scheme_request(WebKitURISchemeRequest* request, GBytes* body, int status, const char* type,
                           const SchemeHeaders& headers = {});

// Any thread. Runs `finish` with `request` on the main thread, then lets go of the one reference
// to `request` its caller took when the request arrived. WebKitGTK tells a scheme handler
// nothing when the page drops a request, so every request is finished this way.
void finish_on_main(WebKitURISchemeRequest* request, std::move_only_function<void(WebKitURISchemeRequest*)> finish);

}  // namespace glyphary
