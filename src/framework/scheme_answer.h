#pragma once
// What the `app` scheme's paths served off the main thread share: reading a request's query and
// finishing it with a body, a status and headers.
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace glyphary {

// The request's query: what follows "?" up to any "#", still percent-encoded; empty when none.
std::string scheme_query(WebKitURISchemeRequest* request);

// Main thread. Finishes `request` with `body` (a reference is taken), `status` (200 or an error
// status), the content type and further response headers.
void finish_scheme_request(WebKitURISchemeRequest* request, GBytes* body, int status, const char* type,
                           const std::vector<std::pair<const char*, std::string>>& headers = {});

}  // namespace glyphary
