#pragma once
// Preview images on the page's own origin: app://localhost/preview?f=&p=&t=&s=&r=[&n=].
#include <webkit2/webkit2.h>

#include <string>

#include "native/asset_scope.h"

namespace glyphary {

// True for the path a relative "preview?..." of the page resolves to: "/preview", or
// "/web/preview" beside the page's own "/web/index.html".
bool is_preview_path(const std::string& path);

// Main thread. Answers `request` with the preview its query asks for (a PNG, or 400/403/404 with
// nothing drawn). The drawing runs on the preview threads; the request is finished back on the
// main thread, and kept alive until then even if its page has gone.
void serve_preview_request(WebKitURISchemeRequest* request, const AssetScope& scope);

}  // namespace glyphary
