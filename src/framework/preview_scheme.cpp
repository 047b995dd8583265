#include "framework/preview_scheme.h"

#include <string>
#include <utility>

#include "framework/scheme_answer.h"
#include "preview/preview_constants.h"

namespace glyphary {
namespace {

void finish_preview(WebKitURISchemeRequest* request, const PreviewAnswer& answer) {
  const bool drawn = answer.status == 200;
  GBytes* bytes = g_bytes_new(answer.png.data(), drawn ? answer.png.size() : 0);
  SchemeHeaders headers = {{"Access-Control-Allow-Origin", "*"}};
  if (drawn) headers.emplace_back(kPreviewWidthHeaderName, std::to_string(answer.width));
  finish_scheme_request(request, bytes, answer.status, drawn ? "image/png" : "text/plain; charset=utf-8", headers);
  g_bytes_unref(bytes);
}

}  // namespace

bool is_preview_path(const std::string& path) { return path == "/preview" || path == "/web/preview"; }

void serve_preview_request(WebKitURISchemeRequest* request, const std::weak_ptr<PreviewService>& previews) {
  std::string query = scheme_query(request);
  g_object_ref(request);
  // What runs on a drawing thread touches nothing but its own request and answer. Every request
  // is finished, even one the page has dropped; the page itself bounds how many it has in flight.
  auto finish = [request](PreviewAnswer answer) {
    finish_on_main(request, [answer = std::move(answer)](WebKitURISchemeRequest* held) { finish_preview(held, answer); });
  };
  if (auto service = previews.lock())
    service->answer(std::move(query), std::move(finish));
  else
    finish(PreviewAnswer{503, {}});
}

}  // namespace glyphary
