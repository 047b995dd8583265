#pragma once
// The page's two schemes: `app://localhost/` serves the asset table (and the previews), and
// `asset://localhost/<percent-encoded absolute path>` serves files inside the granted folders.
#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "native/asset_scope.h"
#include "native/bytes_answer.h"
#include "preview/preview_service.h"

namespace glyphary {

// Main thread. Registers both schemes on `web_context`, secure and CORS-enabled (`@font-face` and
// CSS masks fetch across origins); `page` is what "/" serves. `scope` outlives the web context.
// `bytes`, when set, answers the bytes path (framework/bytes_scheme.h); `previews` draws the
// previews, which are refused once it is gone.
void register_app_schemes(WebKitWebContext* web_context, std::string_view page, AssetScope& scope,
                          BytesHandler bytes = {}, std::weak_ptr<PreviewService> previews = {});

}  // namespace glyphary
