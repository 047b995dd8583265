#pragma once
// Preview images on the page's own origin: app://localhost/preview?f=&p=&t=&s=&r=[&w=][&n=]. A
// drawn image's width in pixels goes in the header kPreviewWidthHeaderName, so the page never reads
// the PNG itself.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "preview/preview_service.h"

namespace glyphary {

// True for the path a relative "preview?..." of the page resolves to: "/preview", or
// "/web/preview" beside the page's own "/web/index.html".
bool is_preview_path(const std::string& path);

// Main thread. Answers `request` with the preview its query asks for (a PNG, or 400/403/404 with
// nothing drawn; 503 once the window's service is stopped or gone). The drawing runs on the
// service's threads; the request is finished back on the main thread, and kept alive until then
// even if its page has gone.
void serve_preview_request(WebKitURISchemeRequest* request, const std::weak_ptr<PreviewService>& previews);

}  // namespace glyphary
